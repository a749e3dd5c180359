/* Initial data, in this order: the empty recalculation procedure of
   calculated fields (the desktop client writes the real one), the
   properties, the root task group named after the database, the two
   built-in resources, the built-in role, the default workflow with its six
   statuses, the kinds of notification and the administrator's
   subscriptions. Ids of these rows lie below 1000. */

SET TERM ^ ;

ALTER PROCEDURE SP_RECALC_TASK_CF (ID_TASK BIGINT)
AS
BEGIN
  EXIT;
END^

SET TERM ; ^

ALTER SEQUENCE GEN_MAIN_ID RESTART WITH 100;

INSERT INTO DB_PROP (NAME, DATA) VALUES ('meta_version', '99');
INSERT INTO DB_PROP (NAME, DATA) VALUES ('lang_name', 'en');

/* The root is named after the database (its quotes arrive doubled); a long
   name is cut to the column. */
INSERT INTO TASKS (ID_PARENT, NAME, TASK_TYPE)
  VALUES (NULL, UTF8_LEFT('%%DBNAME%%', 512), 1);

/* Resource 1 stands for nobody; resource 2 is the administrator, whose
   password digest the creation supplies. */
INSERT INTO RESOURCES (ID, NAME, EMAIL, IS_USER, IS_RESOURCE, PSWD, IS_ADMIN)
  VALUES (1, 'Unassigned', '', 0, 0, '', 0);
INSERT INTO RESOURCES (ID, NAME, EMAIL, IS_USER, IS_RESOURCE, PSWD, IS_ADMIN)
  VALUES (2, 'Administrator', '', 1, 1, '%%ADMIN_PSWD%%', 1);

/* Every resource but 1 has a personal role named like it; the insert trigger
   of RESOURCES gives it, and where it has not, the administrator gets it
   here. */
SET TERM ^ ;

EXECUTE BLOCK
AS
  DECLARE ID_AG BIGINT;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RESOURCE_AG RA
                    JOIN ACCESS_GROUPS AG ON AG.ID = RA.ID_AG
                  WHERE RA.ID_RESOURCE = 2 AND AG.IS_DEFAULT = 1)) THEN
  BEGIN
    ID_AG = GEN_ID(GEN_MAIN_ID, 1);
    INSERT INTO ACCESS_GROUPS (ID, NAME, IS_DEFAULT) VALUES (:ID_AG, 'Administrator', 1);
    INSERT INTO RESOURCE_AG (ID_RESOURCE, ID_AG) VALUES (2, :ID_AG);
  END
END^

SET TERM ; ^

EXECUTE PROCEDURE SP_SET_ACCESS_TO_ROOT_FOR_ADMIN;

INSERT INTO ACCESS_GROUPS (ID, NAME, IS_DEFAULT) VALUES (3, 'Unlimited', 0);
EXECUTE PROCEDURE SP_SET_ACCESS_TO_ROOT(3);

INSERT INTO STATUS_GROUPS (ID, NAME, IS_ACTIVE) VALUES (4, 'Default', 1);

INSERT INTO STATUSES (NAME, COMPLETE_MIN, COMPLETE_MAX, IS_COMPLETE_RELATED, IS_DRAFT_MODE, TLXML_STATUS, IS_ACTIVE, ID_STATUS_GROUP)
  VALUES ('Draft', 0, 0, 0, 1, -1, 1, 4);
INSERT INTO STATUSES (NAME, COMPLETE_MIN, COMPLETE_MAX, IS_COMPLETE_RELATED, IS_DRAFT_MODE, TLXML_STATUS, IS_ACTIVE, ID_STATUS_GROUP)
  VALUES ('Created', 0, 0, 1, 0, 0, 1, 4);
INSERT INTO STATUSES (NAME, COMPLETE_MIN, COMPLETE_MAX, IS_COMPLETE_RELATED, IS_DRAFT_MODE, TLXML_STATUS, IS_ACTIVE, ID_STATUS_GROUP)
  VALUES ('In Progress', 1, 99, 1, 0, 1, 1, 4);
INSERT INTO STATUSES (NAME, COMPLETE_MIN, COMPLETE_MAX, IS_COMPLETE_RELATED, IS_DRAFT_MODE, TLXML_STATUS, IS_ACTIVE, ID_STATUS_GROUP)
  VALUES ('Cancelled', 100, 100, 0, 0, 4, 1, 4);
INSERT INTO STATUSES (NAME, COMPLETE_MIN, COMPLETE_MAX, IS_COMPLETE_RELATED, IS_DRAFT_MODE, TLXML_STATUS, IS_ACTIVE, ID_STATUS_GROUP)
  VALUES ('Completed', 100, 100, 1, 0, 5, 1, 4);
INSERT INTO STATUSES (NAME, COMPLETE_MIN, COMPLETE_MAX, IS_COMPLETE_RELATED, IS_DRAFT_MODE, TLXML_STATUS, IS_ACTIVE, ID_STATUS_GROUP)
  VALUES ('Verified', 100, 100, 0, 0, -1, 1, 4);

INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Create/Delete)', '_global_');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Name")', 'name');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Priority")', 'priority');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Parent")', 'id_parent');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Status")', 'id_status');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Complete")', 'complete');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Due Date")', 'due_date');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Estimated time")', 'estimated_time');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Actual time")', 'actual_time');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Start time")', 'begin_date');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Finish time")', 'end_date');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Note")', 'note');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Attachments")', 'attachment');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Resource Assigned)', 'assigned');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Resource UnAssigned)', 'unassigned');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Comments")', 'comment');
INSERT INTO EVENT_TYPES (NAME, TASK_LOG_FN) VALUES ('Task (Change "Archive status")', 'arch');
EXECUTE PROCEDURE SP_LINK_EVENT_TYPES_TO_ADMIN;
