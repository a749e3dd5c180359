#include "client/tasks/NotifyEventsCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/core/AppPropertiesMng.h"
#include "client/core/Settings.h"
#include "client/filters/FilterItem.h"
#include "client/filters/gui/FilterValueDialogs.h"
#include "client/tasks/AlertSound.h"
#include "client/tasks/PanelCtrlBatch.h"
#include "protocol/MemData.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridView.h"
#include "widgets/PopupEdit.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QSystemTrayIcon>

#include <algorithm>

namespace zel::client {

namespace {

const char *const Ctx = "TOVNotifyEventsCtrl";
const char *const DateConditionName = "DateCreated";
const char *const OwnerConditionName = "Owner";
const char *const SettingsSection = "NotifyFilter";

QString Tr(const char *Text) { return QCoreApplication::translate(Ctx, Text); }

std::string FieldText(const protocol::TField *F) {
  return !F || F->IsNull() ? std::string() : F->AsString();
}

} // namespace

void AddNotifyEventsColumns(widgets::TDataSetTableModel &Model) {
  Model.AddColumn("DISP_EVENT", Tr("Title")).Width = 160;
  Model.AddColumn("DISP_TASK", Tr("Task Name")).Width = 160;
  Model.AddColumn("DISP_EVENT_OWNER", Tr("Creator")).Width = 110;
  Model.AddColumn("CREATE_STAMP", Tr("Date Created")).Width = 170;
  Model.AddColumn("DISP_TASKPARENT", Tr("Task group")).Width = 120;
  Model.AddColumn("path", Tr("Path")).Visible = false;
  Model.AddColumn("DISP_RESOURCE", Tr("Resource")).Visible = false;
  Model.AddColumn("DESCRIPTION", Tr("Description")).Visible = false;
  Model.SetKeyFieldName("ID");
}

TOVNotifyEventsCtrl::TOVNotifyEventsCtrl(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                         const TOVAppPropertiesMng &Settings, QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner), FSettings(Settings),
      FSound(std::make_unique<TAlertSound>()) {
  TSQLQueryData &Q = SQLQueryData();
  Q.Table = "EVENTS_RESOURCES";
  Q.View = "MV_EVENTS_RESOURCES";
  Q.SetUpdateMode(ovuAllRecords);
  RegisterEventHandler(ekCheckNotifications,
                       [this](TBusEventKind, const TOVEventData &, const std::string &) {
                         if (QDockWidget *Panel = DockPanel()) {
                           Panel->setVisible(true);
                           Panel->raise();
                           Panel->activateWindow();
                         }
                         QueueRefresh();
                       });
  for (TBusEventKind K :
       {ekNotifyFilterChanged, ekNotifyFilterApplied, ekNotifyFilterPresetsChanged})
    RegisterEventHandler(K, [this](TBusEventKind Kind, const TOVEventData &, const std::string &) {
      FilterEvent(Kind);
    });
  RegisterCommands();
  SetUpFilter();
}

TOVNotifyEventsCtrl::~TOVNotifyEventsCtrl() {
  FDatePopup.SetPopupProp(nullptr);
  FOwnerPopup.SetPopupProp(nullptr);
  FGridPopupList.SetFilterManager(nullptr);
  FManager.SetEventsProxy(nullptr);
}

void TOVNotifyEventsCtrl::SetTrayIcon(QSystemTrayIcon *Tray) { FTray = Tray; }

// --- filter ---

void TOVNotifyEventsCtrl::SetUpFilter() {
  FProxy.EventManager = nullptr; // set when the bus is attached (EventManagerAttached)
  FProxy.PacketBuilder = &Module().dbc.PacketBuilder();
  FProxy.ChangedKind = ekNotifyFilterChanged;
  FProxy.AppliedKind = ekNotifyFilterApplied;
  FProxy.PresetsKind = ekNotifyFilterPresetsChanged;
  TOVFilterStructManager &S = FManager.GetStructManager();
  S.Clear();
  S.AddField(DateConditionName, Tr("Date Created").toStdString(), -1, "",
             "TOVFilterCondition_Date");
  S.AddField(OwnerConditionName, Tr("Owner").toStdString(), -1, "", "TOVFilterCondition_Array");
  FManager.SetConditionFactory(&FConditionFactory);
  FManager.SetRealTimeUpdateQuery(true);
  FManager.SetXMLDocument(&Module().xml);
  FManager.SetEventsProxy(&FProxy);
  FManager.OnLoadStream = [this](TOVFilterManager &, std::string &Stream) { LoadFilter(Stream); };
  FManager.OnSaveStream = [this](TOVFilterManager &, const std::string &Stream) {
    SaveFilter(Stream);
  };
  FManager.OnConditionCreated = [](TOVFilterManager &, TOVFilterCondition *C) {
    if (!C)
      return;
    if (auto *D = dynamic_cast<TOVFilterCondition_Date *>(C)) {
      D->SetFieldName(0, "CREATE_STAMP");
      D->SetDateRangeKind(drkThisWeek);
      D->SetShowTasksWithoutDates(false);
    } else if (C->GetName() == OwnerConditionName) {
      C->SetFieldName(0, "id_owner");
    }
  };
  FManager.OnBeginUpdate = [this](TOVFilterManager &) { FilterBeginUpdate(); };
  FManager.OnEndUpdate = [this](TOVFilterManager &) { FilterEndUpdate(); };
  FManager.EnsureCurrentItem();

  FGridPopupList.SetFilterManager(&FManager);
  FGridPopupList.OnGetValues = [this](const std::string &Name,
                                      std::vector<widgets::TFilterValue> &V) {
    FillColumnValues(Name, V);
  };

  FDatePopup.IniSection = QStringLiteral("NotifyeventsFilterByDateDataObject");
  FDatePopup.SavePopupSize = false;
  FDatePopup.SetDataObject(&FDateData);
  FDatePopup.OnBeforePopup = [this](TOVBasePopupeditCtrl &) { BeforeDatePopup(); };
  FDatePopup.OnCloseUpPopup = [this](TOVBasePopupeditCtrl &) { DatePopupClosed(); };
  FOwnerPopup.IniSection = QStringLiteral("NotifyeventsFilterByOwnerDataObject");
  FOwnerPopup.SavePopupSize = true;
  FOwnerPopup.SetDataObject(&FOwnerData);
  FOwnerPopup.OnBeforePopup = [this](TOVBasePopupeditCtrl &) { BeforeOwnerPopup(); };
  FOwnerPopup.OnCloseUpPopup = [this](TOVBasePopupeditCtrl &) { OwnerPopupClosed(); };
  FDateData.RelativeMask = NotifyDateMask;
  FDateData.AllowEmpty = false;
}

void TOVNotifyEventsCtrl::EventManagerAttached() {
  TOVBaseTGViewCtrl::EventManagerAttached();
  FProxy.EventManager = Listener().Manager();
}

void TOVNotifyEventsCtrl::FilterBeginUpdate() {
  FProxy.EventManager = Listener().Manager();
  FPacketOpened = !InPacket();
  if (FPacketOpened)
    BeginPacket();
  if (TOVEventManager *E = Listener().Manager())
    E->BeginUpdate();
}

void TOVNotifyEventsCtrl::FilterEndUpdate() {
  const bool Opened = FPacketOpened;
  FPacketOpened = false;
  try {
    if (TOVEventManager *E = Listener().Manager())
      E->EndUpdate();
    if (Opened)
      ExecutePacket();
  } catch (...) {
    if (Opened)
      EndPacket();
    throw;
  }
  if (Opened)
    EndPacket();
}

void TOVNotifyEventsCtrl::FilterEvent(TBusEventKind Kind) {
  if (Kind == ekNotifyFilterChanged)
    ConditionsToEdits();
  if (Kind == ekNotifyFilterApplied)
    QueueRefresh();
  if (Kind == ekNotifyFilterChanged || Kind == ekNotifyFilterPresetsChanged)
    FManager.SaveToXML();
}

void TOVNotifyEventsCtrl::LoadFilter(std::string &Stream) {
  const int32_t User = CurrentUserID();
  if (User <= 0)
    return;
  RunInOwnBatch(*this, [&] {
    CurrentCommand().AddSQL(
        "select id,data from filters where id_resource = " + std::to_string(User) +
            " and view_code=" + std::to_string(NotifyFilterViewCode),
        nullptr, NotifyFilterDataName);
    ExecutePacket();
    protocol::TMemData &D = Module().ResultByName(NotifyFilterDataName);
    D.First();
    const protocol::TField *ID = D.FindField("id");
    if (!D.Eof() && ID && !ID->IsNull())
      Stream = FieldText(D.FindField("data"));
  });
}

void TOVNotifyEventsCtrl::SaveFilter(const std::string &Stream) {
  const int32_t User = CurrentUserID();
  if (User <= 0)
    return;
  QueueOrRunBatch(*this, [&] {
    protocol::TFBSQLQuery &Q = CurrentCommand().AddSQL(
        "execute procedure filters_iu_2(:id_resource, :name, :data, :view_code)", nullptr,
        NotifyFilterSaveName);
    Q.ParamByName("id_resource").SetAsInteger(User);
    Q.ParamByName("name").SetAsString("NotifyFilters_" + std::to_string(User));
    if (Stream.empty())
      Q.ParamByName("data").Clear();
    else
      Q.ParamByName("data").SetAsBlob(Stream);
    Q.ParamByName("view_code").SetAsInteger(NotifyFilterViewCode);
  });
}

TOVFilterCondition_Date *TOVNotifyEventsCtrl::DateCondition(bool Create) {
  TOVFilterItem *Item = FManager.GetCurrentItem();
  if (!Item)
    return nullptr;
  TOVFilterCondition *C = Item->FindCondition(DateConditionName);
  if (!C && Create)
    C = Item->AddCondition(DateConditionName, "TOVFilterCondition_Date");
  return dynamic_cast<TOVFilterCondition_Date *>(C);
}

TOVFilterCondition_Array *TOVNotifyEventsCtrl::OwnerCondition(bool Create) {
  TOVFilterItem *Item = FManager.GetCurrentItem();
  if (!Item)
    return nullptr;
  TOVFilterCondition *C = Item->FindCondition(OwnerConditionName);
  if (!C && Create)
    C = Item->AddCondition(OwnerConditionName, "TOVFilterCondition_Array");
  return dynamic_cast<TOVFilterCondition_Array *>(C);
}

void TOVNotifyEventsCtrl::ConditionsToEdits() {
  DateConditionToDataObject(DateCondition(false), FDateData);
  FDateData.RelativeMask = NotifyDateMask;
  FDateData.ShowEmpty = false;
  FDateData.AllowEmpty = false;
  ArrayConditionToDataObject(OwnerCondition(false), FOwnerData);
  if (FDateEdit)
    FDatePopup.UpdateEditText(*FDateEdit);
  if (FOwnerEdit)
    FOwnerPopup.UpdateEditText(*FOwnerEdit);
}

void TOVNotifyEventsCtrl::SetDateFilterEdit(widgets::TPopupEdit *Edit) {
  if (Edit == FDateEdit)
    return;
  FDateEdit = Edit;
  FDatePopup.SetPopupEditForm(
      TOVFilterVGridPopupFormFactory::Instance().GetForm(QStringLiteral("TFrmEditDateFilter")));
  FDatePopup.SetPopupProp(Edit);
  if (Edit)
    FDatePopup.UpdateEditText(*Edit);
}

void TOVNotifyEventsCtrl::SetOwnerFilterEdit(widgets::TPopupEdit *Edit) {
  if (Edit == FOwnerEdit)
    return;
  FOwnerEdit = Edit;
  FOwnerPopup.SetPopupEditForm(TOVFilterVGridPopupFormFactory::Instance().GetForm(
      QStringLiteral("TFrmEditFilterCheckList")));
  FOwnerPopup.SetPopupProp(Edit);
  if (Edit)
    FOwnerPopup.UpdateEditText(*Edit);
}

void TOVNotifyEventsCtrl::BeforeDatePopup() {
  DateConditionToDataObject(DateCondition(false), FDateData);
  FDateData.RelativeMask = NotifyDateMask;
  FDateData.ShowEmpty = false;
  FDateData.AllowEmpty = false;
}

void TOVNotifyEventsCtrl::DatePopupClosed() {
  RunInOwnBatch(*this, [this] {
    TOVFilterUpdate U(&FManager);
    if (TOVFilterCondition_Date *C = DateCondition(true))
      DataObjectToDateCondition(FDateData, *C);
  });
}

void TOVNotifyEventsCtrl::BeforeOwnerPopup() {
  FOwnerData.Clear();
  const protocol::TMemData &R = Module().DataSets.qResourceList.Data();
  std::vector<std::pair<std::string, std::string>> People; // name, id
  if (R.Active()) {
    const protocol::TField *ID = R.FindField("ID");
    const protocol::TField *Name = R.FindField("NAME");
    for (int Row = 0; ID && Name && Row < R.RecordCount(); ++Row) {
      if (ID->IsNullAt(Row))
        continue;
      const protocol::TFieldValue V = ID->ValueAt(Row);
      const int64_t *Key = std::get_if<int64_t>(&V);
      if (!Key || *Key == CurrentUserID())
        continue;
      const protocol::TFieldValue N = Name->ValueAt(Row);
      const std::string *Text = std::get_if<std::string>(&N);
      People.emplace_back(Text ? *Text : std::string(), std::to_string(*Key));
    }
  }
  std::stable_sort(People.begin(), People.end(),
                   [](const auto &A, const auto &B) { return A.first < B.first; });
  for (const auto &[Name, Key] : People)
    FOwnerData.AddItem(Key, Name, false, -1);
  if (const TOVFilterCondition_Array *C = OwnerCondition(false))
    for (int I = 0; I < C->GetValueCount(); ++I)
      FOwnerData.SetCheckedByKey(C->GetValue(I), true);
}

void TOVNotifyEventsCtrl::OwnerPopupClosed() {
  RunInOwnBatch(*this, [this] {
    TOVFilterUpdate U(&FManager);
    if (TOVFilterCondition_Array *C = OwnerCondition(true))
      DataObjectToArrayCondition(FOwnerData, *C);
  });
}

void TOVNotifyEventsCtrl::FillColumnValues(const std::string &Condition,
                                           std::vector<widgets::TFilterValue> &Values) {
  if (Condition == DateConditionName) {
    const char *Periods[] = {"Last Year", "Last Month", "Last Week", "Yesterday",
                             "This Year", "This Month", "This Week", "Today"};
    for (int K = 1; K <= 8; ++K)
      Values.push_back({protocol::TFieldValue(std::to_string(K)), Tr(Periods[K - 1])});
    return;
  }
  if (Condition != OwnerConditionName)
    return;
  const TOVFilterCondition_Array *Chosen = OwnerCondition(false);
  RunInOwnBatch(*this, [&] {
    CurrentCommand().AddSQL("select id,name from resources  where id<>1 and is_delete=0 and id<>" +
                                std::to_string(CurrentUserID()) + " order by name",
                            nullptr, NotifyOwnersName);
    ExecutePacket();
    protocol::TMemData &D = Module().ResultByName(NotifyOwnersName);
    const protocol::TField *ID = D.FindField("id");
    const protocol::TField *Name = D.FindField("name");
    if (!ID || !Name)
      return;
    for (D.First(); !D.Eof(); D.Next()) {
      if (ID->IsNull())
        continue;
      const std::string Key = std::to_string(ID->AsLargeInt());
      if (Chosen && Chosen->HasValue(Key))
        continue;
      Values.push_back({protocol::TFieldValue(Key), QString::fromStdString(FieldText(Name))});
    }
  });
}

void TOVNotifyEventsCtrl::ClearFilter() {
  TOVFilterUpdate U(&FManager);
  if (TOVFilterItem *Item = FManager.GetCurrentItem())
    Item->ClearValues(false);
}

// --- the grid ---

void TOVNotifyEventsCtrl::SetNotifyGridView(widgets::TGridView *View) {
  for (int I = FGridPopupList.GetItemCount() - 1; I >= 0; --I)
    FGridPopupList.RemoveItem(I);
  SetGridView(View);
  if (!View)
    return;
  widgets::TDataSetTableModel *Model = View->Model();
  if (const int Preview = Model->FindColumn(QStringLiteral("DESCRIPTION")); Preview >= 0)
    View->SetPreviewColumn(Preview);
  if (const int Date = Model->FindColumn(QStringLiteral("CREATE_STAMP")); Date >= 0)
    FGridPopupList.AddColumn(DateConditionName, "TOVFilterCondition_Date", View->Controller(),
                             Date);
  if (const int Owner = Model->FindColumn(QStringLiteral("DISP_EVENT_OWNER")); Owner >= 0)
    FGridPopupList.AddColumn(OwnerConditionName, "TOVFilterCondition_Array", View->Controller(),
                             Owner);
  // Unread rows in bold.
  View->SetDrawCellHook([View](QPainter &P, widgets::TGridDrawCell &Cell, bool &Done) {
    if (Cell.Preview || Cell.Record < 0)
      return;
    const protocol::TMemData *D = View->Model()->DataSet();
    const protocol::TField *Read = D ? D->FindField("IS_READING") : nullptr;
    if (!Read || Read->IsNullAt(Cell.Record))
      return;
    const protocol::TFieldValue V = Read->ValueAt(Cell.Record);
    const int64_t *Flag = std::get_if<int64_t>(&V);
    if (!Flag || *Flag != 0)
      return;
    P.save();
    P.fillRect(Cell.Rect, Cell.Background);
    QFont F = View->font();
    F.setBold(true);
    P.setFont(F);
    P.setPen(Cell.TextColor);
    const QRect R = Cell.Rect.adjusted(4, 0, -4, 0);
    P.drawText(R, Qt::AlignVCenter | Qt::AlignLeft,
               P.fontMetrics().elidedText(Cell.Text, Qt::ElideRight, R.width()));
    P.setPen(View->palette().color(QPalette::Midlight));
    P.drawLine(Cell.Rect.topRight(), Cell.Rect.bottomRight());
    P.restore();
    Done = true;
  });
}

bool TOVNotifyEventsCtrl::HasFocusedRow() { return MemData() && GetFocusedID() > 0; }

int32_t TOVNotifyEventsCtrl::FocusedTaskID() {
  const protocol::TFieldValue V = GetFocusedValue("ID_TASK");
  if (const int64_t *I = std::get_if<int64_t>(&V))
    return static_cast<int32_t>(*I);
  if (const double *D = std::get_if<double>(&V))
    return static_cast<int32_t>(*D);
  return 0;
}

// --- commands ---

void TOVNotifyEventsCtrl::RegisterCommands() {
  TActionPropertiesHelper &C = Commands();
  const auto Bound = [this] { return MemData() != nullptr && GridView() != nullptr; };
  C.RegisterCommand(
      cmdNotifyShowUnreadOnly,
      [this, Bound](TCommandAction &A) {
        A.Enabled = Bound();
        A.Checked = FShowUnreadOnly;
      },
      [this](TCommandAction &) {
        RunInOwnBatch(*this, [this] { SetShowUnreadOnly(!FShowUnreadOnly); });
      });
  C.RegisterCommand(
      cmdNotifyMarkAsRead,
      [this, Bound](TCommandAction &A) { A.Enabled = Bound() && HasFocusedRow(); },
      [this](TCommandAction &) { MarkAsRead(); });
  C.RegisterCommand(
      cmdNotifyMarkAllAsRead,
      [this](TCommandAction &A) {
        A.Enabled = MemData() && MemData()->Active() && MemData()->RecordCount() > 0;
      },
      [this](TCommandAction &) { MarkAllAsRead(); });
  C.RegisterCommand(
      cmdNotifyShowDescription,
      [this, Bound](TCommandAction &A) {
        A.Enabled = Bound();
        A.Checked = GridView() && GridView()->PreviewVisible();
      },
      [this](TCommandAction &) {
        if (widgets::TGridView *V = GridView())
          V->SetPreviewVisible(!V->PreviewVisible());
      });
  C.RegisterCommand(
      cmdNotifyLinkToTask,
      [this, Bound](TCommandAction &A) {
        A.Enabled = Bound();
        A.Checked = FLinkToTask;
      },
      [this](TCommandAction &) { RunInOwnBatch(*this, [this] { SetLinkToTask(!FLinkToTask); }); });
  C.RegisterCommand(
      cmdNotifyEditTask,
      [this](TCommandAction &A) {
        UpdateSelectedIDs(true);
        A.Enabled = FocusedTaskID() > 0 && SelectedCount() == 1;
      },
      [this](TCommandAction &) { EditTask(); });
  C.RegisterCommand(
      cmdNotifyFindTask,
      [this](TCommandAction &A) {
        UpdateSelectedIDs(true);
        A.Enabled = !FLinkToTask && HasFocusedRow() && SelectedCount() == 1;
      },
      [this](TCommandAction &) { FindTask(); });
  C.RegisterCommand(
      cmdNotifyCheckNow, [this](TCommandAction &A) { A.Enabled = MemData() != nullptr; },
      [this](TCommandAction &) { RunInOwnBatch(*this, [this] { PostCheckNotifications(); }); });
  for (int32_t ID : {cmdNotifyFilterByDate, cmdNotifyFilterByDate2})
    C.RegisterCommand(
        ID, [](TCommandAction &A) { A.Enabled = true; }, [](TCommandAction &) {});
  C.RegisterCommand(
      cmdNotifyFilterClear,
      [this](TCommandAction &A) {
        const TOVFilterItem *Item = FManager.GetCurrentItem();
        A.Enabled = Item && !Item->IsEmpty(false);
      },
      [this](TCommandAction &) { ClearFilter(); });
  C.RegisterCommand(
      cmdNotifyFilterPanel,
      [this](TCommandAction &A) {
        A.Enabled = true;
        A.Checked = FFilterPanel && !FFilterPanel->isHidden();
      },
      [this](TCommandAction &) {
        if (FFilterPanel)
          FFilterPanel->setVisible(FFilterPanel->isHidden());
      });
}

void TOVNotifyEventsCtrl::PostCheckNotifications() {
  if (TOVEventManager *M = Listener().Manager()) {
    TOVEventBracket B(*M);
    M->PostEvent(ekCheckNotifications, int32_t(-1));
  }
}

void TOVNotifyEventsCtrl::SetShowUnreadOnly(bool On) {
  FShowUnreadOnly = On;
  QueueRefresh();
}

void TOVNotifyEventsCtrl::SetLinkToTask(bool On) {
  if (On == FLinkToTask)
    return;
  FLinkToTask = On;
  if (On) {
    SetMasterEventKind(ekFocusedRecordChanged);
    ChangeMasterID(MasterID());
  } else {
    SetMasterEventKind(TBusEventKind{});
    QueueRefresh();
    UpdateCaption();
  }
  if (QLabel *L = CaptionControl())
    L->setVisible(On);
}

void TOVNotifyEventsCtrl::MarkAsRead() {
  if (!HasFocusedRow())
    return;
  UpdateSelectedIDs(true);
  const std::vector<int32_t> IDs = SelectedIDs();
  if (IDs.empty())
    return;
  InBatch([&] {
    protocol::TFBSQLQuery &Q =
        CurrentCommand().AddSQL("update EVENTS_RESOURCES set is_reading = 1 where is_reading=0 "
                                "and id_resource=:id_resource and id=:id");
    for (int32_t ID : IDs) {
      protocol::TFBParamList &L = Q.AddParamList();
      L.ParamByName("id_resource").SetAsInteger(CurrentUserID());
      L.ParamByName("id").SetAsInteger(ID);
    }
    QueueRefresh();
  });
}

bool TOVNotifyEventsCtrl::ConfirmMarkAll() {
  return UI().Confirm(Tr("Sure you want to mark all events as 'read'?").toStdString());
}

void TOVNotifyEventsCtrl::MarkAllAsRead() {
  if (!MemData() || !MemData()->Active() || MemData()->RecordCount() == 0)
    return;
  if (!ConfirmMarkAll())
    return;
  InBatch([&] {
    CurrentCommand().AddSQL("update EVENTS_RESOURCES set is_reading = 1 where is_reading = 0 and "
                            "id_resource = " +
                            std::to_string(CurrentUserID()));
    QueueRefresh();
  });
}

bool TOVNotifyEventsCtrl::EditTask() {
  int32_t Task = FocusedTaskID();
  if (Task <= 0)
    return false;
  return EditRecord(Task, false);
}

void TOVNotifyEventsCtrl::FindTask() {
  const int32_t Task = FocusedTaskID();
  InBatch([&] {
    if (Task > 0)
      PostInBracket({{ekLocateTask, Task}});
  });
}

// --- overrides ---

void TOVNotifyEventsCtrl::UserChanged(TBusEventKind Kind, const TOVEventData &Data,
                                      const std::string &Text) {
  // The user's conditions first: the filter's change below queues the
  // refresh, whose select is built at once.
  const std::string User = std::to_string(CurrentUserID());
  TSQLQueryData &Q = SQLQueryData();
  Q.HardWhereItems.SetValue("currentuser_id", "id_resource = " + User);
  Q.HardWhereItems.SetValue("id_owner", "id_owner <> " + User);
  {
    TOVFilterUpdate U(&FManager);
    if (TOVFilterItem *Item = FManager.GetCurrentItem())
      Item->DeleteConditions(true);
    try {
      FManager.LoadFromXML();
    } catch (const std::exception &) {
      // A stored document that does not read is no filter: the defaults
      // below stand in for it.
    }
    DateCondition(true);
    OwnerCondition(true);
    ConditionsToEdits();
  }
  TOVBaseTGViewCtrl::UserChanged(Kind, Data, Text);
  QueueRefresh();
}

void TOVNotifyEventsCtrl::RecordChanged(TBusEventKind Kind, const TOVEventData &Data,
                                        const std::string &Text) {
  if (FLinkToTask)
    TOVBaseTGViewCtrl::RecordChanged(Kind, Data, Text);
}

void TOVNotifyEventsCtrl::UpdateCaption() {
  if (FLinkToTask)
    TOVBaseTGViewCtrl::UpdateCaption();
}

void TOVNotifyEventsCtrl::RefreshData() {
  if (FLinkToTask)
    TOVBaseTGViewCtrl::RefreshData();
}

void TOVNotifyEventsCtrl::DockPanelShown() {
  TOVBaseTGViewCtrl::DockPanelShown();
  // A check that came while the panel was hidden (at start-up the window
  // is not shown yet) is caught up now, in the batch of the showing.
  if (!FLinkToTask && InPacket())
    RefreshIfPending();
}

void TOVNotifyEventsCtrl::QueueRefreshQuery() {
  if (!MemData())
    return;
  const std::string User = std::to_string(CurrentUserID());
  protocol::TFBCommand &Cmd = CurrentCommand();
  // The count and the reset ride in the list's batch, one transaction:
  // each new row is counted by exactly one refresh.
  Cmd.AddSQL("select count(*) as cnt from events_resources where id_resource = " + User +
                 " and is_new=1 and is_reading=0",
             nullptr, NewEventsCountName);
  Cmd.AddSQL("update events_resources set is_new=0 where is_new=1 and id_resource = " + User);
  TOVBaseTGViewCtrl::QueueRefreshQuery();
}

void TOVNotifyEventsCtrl::PrepareQuery() {
  TSQLQueryData &Q = SQLQueryData();
  if (FShowUnreadOnly)
    Q.HardWhereItems.SetValue("is_reading", "is_reading = 0");
  else
    Q.HardWhereItems.Remove("is_reading");
  const std::string Master = std::to_string(MasterID());
  if (FLinkToTask) {
    Q.HardWhereItems.SetValue("task_id", "id_task=" + Master);
    Q.HardWhereItems.SetValue("root_id", Master + "<>" + std::to_string(RootTaskID()));
  } else {
    Q.HardWhereItems.Remove("task_id");
  }
  const TOVFilterItem *Item = FManager.GetCurrentItem();
  const std::string Where = Item && !Item->IsEmpty(true) ? FManager.GetWhereText() : std::string();
  if (Where.empty())
    Q.HardWhereItems.Remove("filter");
  else
    Q.HardWhereItems.SetValue("filter", Where);
  TOVBaseTGViewCtrl::PrepareQuery();
}

void TOVNotifyEventsCtrl::EndDataUpdate(protocol::TMemData *Result) {
  TOVBaseTGViewCtrl::EndDataUpdate(Result);
  int Count = 0;
  if (InPacket())
    if (protocol::TFBResultItem *Item = ResultContainer().ItemByName(NewEventsCountName))
      if (protocol::TMemData *D = Item->GetDataSet(); D && D->Active() && !D->IsEmpty()) {
        D->First();
        const protocol::TField *F = D->FindField("cnt");
        if (F && !F->IsNull())
          Count = static_cast<int>(F->AsLargeInt());
      }
  FLastNewCount = Count;
  if (Count > 0)
    AlertNewEvents(Count);
}

void TOVNotifyEventsCtrl::AlertNewEvents(int Count) {
  if (FTray && QSystemTrayIcon::isSystemTrayAvailable())
    FTray->showMessage(Tr("New notification"),
                       Tr("You have a new notification(%1)").arg(unsigned(Count)),
                       QSystemTrayIcon::Information, 10000);
  if (FSettings.NotificationSoundEnable() && !FSettings.NotificationSoundFile().empty())
    FSound->Play(QString::fromStdString(FSettings.NotificationSoundFile()));
}

std::unique_ptr<TOVRecordEditor> TOVNotifyEventsCtrl::CreateEditForm() {
  const protocol::TFieldValue V = GetFocusedValue("task_type");
  const int64_t *Type = std::get_if<int64_t>(&V);
  if (!Type || (*Type != 1 && *Type != 2) || !FEditorFactory)
    return nullptr;
  return FEditorFactory(static_cast<int>(*Type), *this);
}

void TOVNotifyEventsCtrl::PrepareEditForm(TOVRecordEditor &Editor) {
  TOVBaseTGViewCtrl::PrepareEditForm(Editor);
  if (auto *E = dynamic_cast<TOVTaskEditor *>(&Editor))
    E->ChangeLog = FChangeLog;
}

void TOVNotifyEventsCtrl::ViewDblClick() {
  widgets::TGridView *V = GridView();
  if (!V || !HasFocusedRow() || !GetActionByIndex(cmdNotifyEditTask))
    return;
  const QPoint At = V->viewport()->mapFromGlobal(QCursor::pos());
  if (!V->HitTest(At).IsRecord())
    return;
  TCommandAction *A = GetActionByIndex(QGuiApplication::keyboardModifiers() & Qt::ControlModifier
                                           ? cmdNotifyFindTask
                                           : cmdNotifyEditTask);
  if (!A)
    return;
  A->Update();
  if (A->Enabled)
    A->Execute();
}

void TOVNotifyEventsCtrl::SaveSettings(const std::string &FileName) {
  TOVBaseTGViewCtrl::SaveSettings(FileName);
  if (!FFilterPanel)
    return;
  TSettings S(FileName);
  S.Write(SettingsSection, "PanelVisible", !FFilterPanel->isHidden());
  S.UpdateFile();
}

void TOVNotifyEventsCtrl::LoadSettings(const std::string &FileName) {
  TOVBaseTGViewCtrl::LoadSettings(FileName);
  if (!FFilterPanel)
    return;
  const TSettings S(FileName);
  // A missing key leaves the panel as it is.
  const std::string Visible = S.ReadString(SettingsSection, "PanelVisible", "");
  if (!Visible.empty())
    FFilterPanel->setVisible(Visible == "Y");
}

} // namespace zel::client
