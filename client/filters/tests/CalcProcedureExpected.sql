ALTER PROCEDURE SP_RECALC_TASK_CF (
ID_TASK BIGINT)
AS
declare variable "name" varchar(512);
declare variable "id" integer;
declare variable "priority" smallint;
declare variable "due_date" date;
declare variable "complete" double precision;
declare variable "start" timestamp;
declare variable "finish" timestamp;
declare variable "created_date" timestamp;
declare variable "modified_date" timestamp;
declare variable "estimated_time" double precision;
declare variable "actual_time" double precision;
declare variable "task_group_name" varchar(512);
declare variable "owner_name" varchar(512);
declare variable "status_name" varchar(255);
declare variable "task_type" smallint;
declare variable "due_date_flag" smallint;
declare variable "all_day_flag" smallint;
declare variable "time_interval_flag" smallint;
declare variable "assignments" varchar(512);
declare variable "is_delete" smallint;
declare variable "info" smallint;
declare variable "draft_mode_flag" smallint;
declare variable "attachment" varchar(1024);
declare variable "departments" varchar(512);
declare variable "recurrence_flag" smallint;
declare variable "status_value" integer;
declare variable "date_completed" timestamp;
declare variable "date_started" timestamp;
declare variable "is_enable" integer;
declare variable "edit_kind" integer;
/* %%VAR%% variable for CF */
declare variable "cf_sum" double precision;
declare variable "cf_base" integer;
begin
  select T.name, T.priority,
    case T.task_type when 1 then T.due_date when 2 then case T.is_have_duedate when 0 then null when 1 then T.due_date end end,
    T.complete,
    case T.task_type when 1 then T.begin_date when 2 then case T.is_have_datetime when 0 then null when 1 then T.begin_date end end,
    case T.task_type when 1 then T.end_date when 2 then case T.is_have_datetime when 0 then null when 1 then T.end_date end end,
    TP.name, RO.name, S.name, T.task_type, T.is_have_duedate, T.is_all_day_task,
    T.is_have_datetime, T.c_assigned_str, T.is_delete, T.created_date, T.last_modified_date,
    T.estimated_time, T.actual_time, T.task_number, T.c_info_code, S.is_draft_mode,
    T.c_attachment_url, T.c_department_str, T.is_recurrence, S.val, T.completed_date,
    T.started_date
  from tasks T
  left join statuses S on S.id = T.id_status
  left join tasks TP on T.id_parent = TP.id
  left join resources RO on Ro.id = T.id_owner
  where T.id = :id_task
  into :"name", :"priority", :"due_date", :"complete", :"start", :"finish",
    :"task_group_name", :"owner_name", :"status_name", :"task_type", :"due_date_flag",
    :"all_day_flag", :"time_interval_flag", :"assignments", :"is_delete", :"created_date",
    :"modified_date", :"estimated_time", :"actual_time", :"id", :"info", :"draft_mode_flag",
    :"attachment", :"departments", :"recurrence_flag", :"status_value", :"date_completed",
    :"date_started";
  /* %%INIT%% Init By Null all CF */
  "cf_sum" = null;
  "cf_base" = null;
  /* %%SELECT_SRC%% Select Val for edit,Active,Not Formula CF */
  select CV.val from CF_CURRENCY CV where CV.id_task = :id_task and CV.id_cf=21 and (select is_enable from sp_calc_cf_options(:id_task,CV.id_CF,1/*edit for self*/)) = 1 into :"cf_sum";
  select CV.val from CF_INTEGER CV where CV.id_task = :id_task and CV.id_cf=22 and (select is_enable from sp_calc_cf_options(:id_task,CV.id_CF,1/*edit for self*/)) = 1 into :"cf_base";
  /* %%CALC%% calc formula CF */
  /* Calculation field - "cf_base" */
  select is_enable,edit_kind from sp_calc_cf_options(:id_task,22,1/*edit for self*/) into :"is_enable",:"edit_kind";
  if ("task_type" = 2 or ("task_type" = 1 and "edit_kind" = 3)) then
  begin
    begin
      begin
        "cf_base" = cast(case when ((case when ("priority" > 500) then 1 else 0 end)<>0) then (10) else (1) end as integer);
      end
      when any do
      begin
        "cf_base" = null;
      end
    end
    execute procedure CF_INTEGER_IU (:id_task,22,:"cf_base");

  end
  /* Calculation field - "cf_sum" */
  select is_enable,edit_kind from sp_calc_cf_options(:id_task,21,1/*edit for self*/) into :"is_enable",:"edit_kind";
  if ("task_type" = 2 or ("task_type" = 1 and "edit_kind" = 3)) then
  begin
    begin
      begin
        "cf_sum" = cast(cast("cf_base" as double precision) / 2 as double precision);
      end
      when any do
      begin
        "cf_sum" = null;
      end
    end
    execute procedure CF_CURRENCY_IU (:id_task,21,:"cf_sum");

  end
  /* %%WRITE%% */
  suspend;
end
