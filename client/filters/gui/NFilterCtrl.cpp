#include "client/filters/gui/NFilterCtrl.h"

#include "client/core/AppConst.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilteredView.h"
#include "client/filters/TaskFilter.h"
#include "client/filters/gui/FilterValueDialogs.h"
#include "client/ui/DmService.h"
#include "protocol/MemData.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/VerticalGrid.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <set>

namespace zel::client {

using widgets::TFilterValue;

namespace {

const char *const FilterSaveSQL =
    "execute procedure filters_iu_2(:id_resource, :name, :data,:view_code)";

// Runs Work inside a batch of Ctrl's own, closed also on failure.
template <class F> void RunInOwnBatch(TBaseSimpleViewCtrl &Ctrl, F &&Work) {
  Ctrl.BeginPacket();
  try {
    Work();
  } catch (...) {
    Ctrl.EndPacket();
    throw;
  }
  Ctrl.EndPacket();
}

std::string FieldText(const protocol::TField &F) {
  return F.IsNull() ? std::string() : F.AsString();
}

QIcon IconOfBytes(const std::string &Bytes) {
  QPixmap P;
  P.loadFromData(reinterpret_cast<const uchar *>(Bytes.data()), static_cast<uint>(Bytes.size()));
  return QIcon(P);
}

bool IsDateConditionName(const std::string &N) {
  return N == "DateCompleted" || N == "DateStarted" || N == "DateCreated" || N == "DateModified" ||
         N == "DateRange";
}

} // namespace

TOVNFilterCtrl::TOVNFilterCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                               QObject *Owner)
    : TBaseSimpleViewCtrl(Module, Manager, Owner) {
  for (TBusEventKind K : {ekTaskFilterChanged, ekTaskFilterPresetsChanged, ekTaskFilterApplied})
    RegisterEventHandler(K, [this](TBusEventKind Kind, const TOVEventData &, const std::string &) {
      FilterEvent(Kind);
    });
  for (TBusEventKind K : {ekCustomFieldInserted, ekCustomFieldEdited, ekCustomFieldDeleted})
    RegisterEventHandler(K, [this](TBusEventKind, const TOVEventData &, const std::string &) {
      CustomFieldsEvent();
    });
  FProxy.EventManager = Listener().Manager();
  FProxy.PacketBuilder = &Module.dbc.PacketBuilder();
  FProxy.ChangedKind = ekTaskFilterChanged;
  FProxy.PresetsKind = ekTaskFilterPresetsChanged;
  FProxy.AppliedKind = ekTaskFilterApplied;

  FManager = std::make_unique<TOVFilterManager>();
  RegisterFilterFields();
  TOVFilterManager &M = *FManager;
  M.SetConditionFactory(&FConditionFactory);
  M.OnLoadStream = [this](TOVFilterManager &, std::string &Stream) { LoadUserFilter(Stream); };
  M.OnSaveStream = [this](TOVFilterManager &, const std::string &Stream) {
    SaveUserFilter(Stream);
  };
  M.OnGetConditionSQL = [this](TOVFilterManager &, const TOVFilterCondition &C, std::string &SQL) {
    if (FTaskView)
      WrapTaskConditionSQL(C, FTaskView->GetViewSQLName(), SQL);
  };
  M.OnAfterWhere = [](TOVFilterManager &, std::string &) {};
  M.OnBeforeWhere = [this](TOVFilterManager &) { CheckConditions(); };
  M.OnBeforeApplyPreset = [this](TOVFilterManager &, TOVFilterItem &P) { CheckPreset(P); };
  M.OnConditionCreated = [](TOVFilterManager &, TOVFilterCondition *C) {
    if (C)
      SetupTaskConditionFields(*C);
  };
  M.OnBeginUpdate = [this](TOVFilterManager &) { FilterBeginUpdate(); };
  M.OnEndUpdate = [this](TOVFilterManager &) { FilterEndUpdate(); };
  M.SetEventsProxy(&FProxy);
  M.SetXMLDocument(&Module.xml);

  FPopupListCtrl = std::make_unique<TOVFilterGridPopupListCtrl>();
  FPopupListCtrl->OnGetValues = [this](const std::string &Name, std::vector<TFilterValue> &V) {
    FillFilterList(Name, V);
  };
  FPopupListCtrl->OnUserFiltering = [this](TOVFilterCondition &C, const std::string &Value,
                                           bool &Handled, const TOVFilterGridPopupListItem &Item,
                                           const QString &) {
    DateRangeUserFiltering(C, Value, Handled, Item);
  };
  FPopupListCtrl->SetFilterManager(FManager.get());
  FGridCtrl = std::make_unique<TOVFilterVGridCtrl>();
  FGridCtrl->SetEditorFactory(&FEditorFactory);
  FGridCtrl->OnInitEditor = [this](TOVFilterVGridCtrl &, TOVFilterVGridEditorCtrl &E) {
    FillEditorChoices(E);
  };
  FGridCtrl->SetFilterManager(FManager.get());
  FPresetsCtrl = std::make_unique<TOVFilterPresetsActionCtrl>();
  FPresetsCtrl->SetFilterManager(FManager.get());

  TOVFilterPresetsActionCtrl &P = *FPresetsCtrl;
  auto Bind = [this](int32_t ID, void (TOVFilterPresetsActionCtrl::*Update)(TCommandAction &),
                     void (TOVFilterPresetsActionCtrl::*Execute)(TCommandAction &)) {
    Commands().RegisterCommand(
        ID, [this, Update](TCommandAction &A) { (FPresetsCtrl.get()->*Update)(A); },
        [this, Execute](TCommandAction &A) {
          if (Execute)
            (FPresetsCtrl.get()->*Execute)(A);
        });
  };
  (void)P;
  Bind(1, &TOVFilterPresetsActionCtrl::UpdateApply, &TOVFilterPresetsActionCtrl::ExecuteApply);
  Bind(2, &TOVFilterPresetsActionCtrl::UpdateClear, &TOVFilterPresetsActionCtrl::ExecuteClear);
  Bind(3, &TOVFilterPresetsActionCtrl::UpdateSaveAs, &TOVFilterPresetsActionCtrl::ExecuteSaveAs);
  Bind(4, &TOVFilterPresetsActionCtrl::UpdateDelete, &TOVFilterPresetsActionCtrl::ExecuteDelete);
  Bind(5, &TOVFilterPresetsActionCtrl::UpdateReplaceMenu, nullptr);
  Bind(7, &TOVFilterPresetsActionCtrl::UpdateRealTime,
       &TOVFilterPresetsActionCtrl::ExecuteRealTime);
  Commands().RegisterCommand(
      cmdFilterClearAll,
      [this](TCommandAction &A) {
        TOVFilterItem *C = FManager->GetCurrentItem();
        A.Enabled = C && !C->IsEmpty(true);
      },
      [this](TCommandAction &) { ClearAllExecute(); });
  Commands().RegisterCommand(
      cmdFilterSwitch,
      [this](TCommandAction &A) {
        TOVFilterItem *C = FManager->GetCurrentItem();
        A.Enabled = C && !C->IsEmpty(true) && !FManager->GetModified();
        A.Checked = C && C->GetEnabled();
      },
      [this](TCommandAction &) { SwitchExecute(); });
}

TOVNFilterCtrl::~TOVNFilterCtrl() {
  if (FTaskView)
    FTaskView->SetFilterManager(nullptr);
  disconnect(FTaskViewHook);
  FManager->SetEventsProxy(nullptr);
  FManager->OnBeginUpdate = nullptr;
  FManager->OnEndUpdate = nullptr;
  FManager->OnSaveStream = nullptr;
  FGridCtrl->SetVerticalGrid(nullptr);
}

void TOVNFilterCtrl::EventManagerAttached() { FProxy.EventManager = Listener().Manager(); }

void TOVNFilterCtrl::SetCFManager(TCFManager *Manager) {
  FCFManager = Manager;
  if (Manager)
    RegisterCFFilterFields();
  FGridCtrl->SetCFManager(Manager);
}

void TOVNFilterCtrl::SetSummaryPanel(QWidget *Panel) {
  FSummaryPanel = Panel;
  if (Panel)
    UpdateFilterText();
}

void TOVNFilterCtrl::SetTaskViewCtrl(IOVFilteredView *View) {
  if (FTaskView)
    FTaskView->SetFilterManager(nullptr);
  disconnect(FTaskViewHook);
  FTaskView = View;
  if (!View)
    return;
  View->SetFilterManager(FManager.get());
  if (auto *O = dynamic_cast<QObject *>(View))
    FTaskViewHook = connect(O, &QObject::destroyed, this, [this] { FTaskView = nullptr; });
}

void TOVNFilterCtrl::RegisterFilterFields() {
  RegisterTaskFilterFields(FManager->GetStructManager(), FCFManager);
}

void TOVNFilterCtrl::RegisterCFFilterFields() {
  zel::client::RegisterCFFilterFields(FManager->GetStructManager(), FCFManager);
}

// --- update bracket and events ---

void TOVNFilterCtrl::FilterBeginUpdate() {
  FPacketOpened = OwnPacketOnUpdate || !InPacket();
  if (FPacketOpened)
    BeginPacket();
  if (TOVEventManager *E = Listener().Manager())
    E->BeginUpdate();
}

void TOVNFilterCtrl::FilterEndUpdate() {
  // A handler of the events may change the filter again (a bracket of its
  // own): this bracket's batch is the one opened at its begin.
  const bool Opened = FPacketOpened;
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

void TOVNFilterCtrl::FilterEvent(TBusEventKind Kind) {
  if (Kind == ekTaskFilterChanged) {
    FGridCtrl->FilterChanged();
    FPresetsCtrl->FilterChanged();
    if (FFilterLabel) {
      FFilterLabel->clear();
      FFilterLabel->setToolTip({});
    }
    if (FSummaryPanel)
      FSummaryPanel->setEnabled(!FManager->GetModified());
  } else if (Kind == ekTaskFilterPresetsChanged) {
    FPresetsCtrl->PresetsChanged();
  } else if (Kind == ekTaskFilterApplied) {
    UpdateFilterText();
  }
  if (Kind == ekTaskFilterChanged || Kind == ekTaskFilterPresetsChanged)
    FManager->SaveToXML();
}

void TOVNFilterCtrl::CustomFieldsEvent() {
  RegisterCFFilterFields();
  FGridCtrl->FilterChanged();
}

void TOVNFilterCtrl::UpdateFilterText() {
  const QString Text = QString::fromStdString(FManager->GetDisplayText());
  if (FFilterLabel) {
    FFilterLabel->setText(Text);
    FFilterLabel->setToolTip(Text);
  }
  if (!FSummaryPanel)
    return;
  TOVFilterItem *C = FManager->GetCurrentItem();
  std::vector<TOVFilterCondition *> Set;
  for (int I = 0; C && I < C->GetConditionCount(); ++I)
    if (!C->GetCondition(I)->IsEmpty())
      Set.push_back(C->GetCondition(I));
  const bool OnlyInactiveGroup =
      Set.size() == 1 && Set[0]->GetName() == "id_parent" && !Set[0]->GetActive();
  FSummaryPanel->setVisible(!OnlyInactiveGroup && C && !C->IsEmpty(true));
  FSummaryPanel->setToolTip(Text);
  FSummaryPanel->setEnabled(true);
  FSummaryPanel->update();
}

void TOVNFilterCtrl::ClearAllExecute() {
  TOVFilterItem *C = FManager->GetCurrentItem();
  if (!C || C->IsEmpty(true))
    return;
  {
    TOVFilterUpdate Update(FManager.get());
    C->ClearValues(true);
    C->SetEnabled(true);
  }
  if (FManager->GetModified())
    FManager->Apply();
}

void TOVNFilterCtrl::SwitchExecute() {
  TOVFilterItem *C = FManager->GetCurrentItem();
  if (!C || C->IsEmpty(true))
    return;
  {
    TOVFilterUpdate Update(FManager.get());
    C->SetEnabled(!C->GetEnabled());
  }
  if (FManager->GetModified())
    FManager->Apply();
}

// --- checks of the conditions ---

void TOVNFilterCtrl::CheckConditions() {
  TOVFilterItem *Item = FManager->GetCurrentItem();
  for (int I = Item ? Item->GetConditionCount() - 1 : -1; I >= 0; --I) {
    TOVFilterCondition *C = Item->GetCondition(I);
    const std::string X = CFIDOfConditionName(C->GetName());
    if (!X.empty() && FCFManager) {
      const TCFField *F = FCFManager->FindField(X);
      if (!F || !F->Filtering() ||
          (F->Kind() == TCFFieldKind::cfkInteger &&
           !dynamic_cast<TOVFilterCondition_Integer2 *>(C))) {
        Item->DeleteCondition(I);
        continue;
      }
      C->SetActive(F->Active());
    }
    if (C->GetName() == "id_parent") {
      C->SetFieldName(0, "%s");
      C->SetActive(true);
    }
  }
}

void TOVNFilterCtrl::CheckPreset(TOVFilterItem &Preset) {
  if (!FCFManager)
    return;
  for (int I = Preset.GetConditionCount() - 1; I >= 0; --I) {
    TOVFilterCondition *C = Preset.GetCondition(I);
    const std::string X = CFIDOfConditionName(C->GetName());
    if (!X.empty()) {
      const TCFField *F = FCFManager->FindField(X);
      if (!F || !F->Filtering()) {
        Preset.DeleteCondition(I);
        continue;
      }
    }
    if (C->GetName() == "TaskNumber")
      C->SetExclusive(true);
    if (C->GetName() == "id_parent")
      C->SetFieldName(0, "%s");
  }
}

// --- storage of the user's filter ---

void TOVNFilterCtrl::LoadUserFilter(std::string &Stream) {
  const int32_t User = CurrentUserID();
  if (User <= 0)
    return;
  RunInOwnBatch(*this, [&] {
    CurrentCommand().AddSQL(LoadUserFilterSQL(User), nullptr, "FilterData");
    ExecutePacket();
    protocol::TMemData &D = Module().ResultByName("FilterData");
    D.First();
    if (!D.Eof() && D.FindField("id") && !D.FieldByName("id").IsNull() && D.FindField("data"))
      Stream = FieldText(D.FieldByName("data"));
  });
}

void TOVNFilterCtrl::SaveUserFilter(const std::string &Stream) {
  const int32_t User = CurrentUserID();
  if (User <= 0)
    return;
  auto Add = [&] {
    protocol::TFBSQLQuery &Q = CurrentCommand().AddSQL(FilterSaveSQL, nullptr, "FilterSave");
    Q.ParamByName("view_code").SetAsInteger(TaskFilterViewCode);
    Q.ParamByName("id_resource").SetAsInteger(User);
    Q.ParamByName("name").SetAsString("Filters_" + std::to_string(User));
    if (Stream.empty())
      Q.ParamByName("data").Clear();
    else
      Q.ParamByName("data").SetAsBlob(Stream);
  };
  if (InPacket()) {
    Add();
    return;
  }
  RunInOwnBatch(*this, [&] {
    Add();
    ExecutePacket();
  });
}

// --- pick lists ---

std::vector<std::pair<std::string, std::string>> TOVNFilterCtrl::FetchList(const std::string &SQL) {
  std::vector<std::pair<std::string, std::string>> Rows;
  RunInOwnBatch(*this, [&] {
    CurrentCommand().AddSQL(SQL, nullptr, "FillArrayBySQL");
    ExecutePacket();
    protocol::TMemData &D = Module().ResultByName("FillArrayBySQL");
    // The first two selected columns (field 0 is the dataset's own RecId).
    std::vector<const protocol::TField *> Columns;
    for (int I = 0; I < D.FieldCount(); ++I)
      if (D.Field(I).FieldKind() == protocol::fkData)
        Columns.push_back(&D.Field(I));
    if (Columns.size() < 2)
      return;
    for (D.First(); !D.Eof(); D.Next())
      Rows.emplace_back(FieldText(*Columns[0]), FieldText(*Columns[1]));
  });
  return Rows;
}

void TOVNFilterCtrl::FillEditorChoices(TOVFilterVGridEditorCtrl &Editor) {
  if (auto *A = dynamic_cast<TOVFilterVGridEditorCtrl_Array *>(&Editor); A && A->Row) {
    const int R = A->Row->Tag();
    TOVArrayFilterDataObject &D = A->Data();
    std::set<std::string> Checked;
    for (int I = 0; I < D.ItemCount(); ++I)
      if (D.GetItem(I)->Checked)
        Checked.insert(D.GetItem(I)->Key);
    D.Clear();
    auto Add = [&](const std::string &Key, const std::string &Text, int Image) {
      D.AddItem(Key, Text, Checked.count(Key) != 0, Image);
    };
    if (R == 9 && FResources) {
      std::set<std::string> Departments;
      for (FResources->First(); !FResources->Eof(); FResources->Next())
        if (auto *F = FResources->FindField("department"); F && !FieldText(*F).empty())
          Departments.insert(FieldText(*F));
      for (const std::string &Dep : Departments)
        Add(Dep, Dep, -1);
    }
    if ((R == 4 || R == 5) && FResources) {
      if (R == 5)
        Add("1", QObject::tr("Unassignment").toStdString(), -1);
      std::vector<std::pair<std::string, std::string>> People;
      for (FResources->First(); !FResources->Eof(); FResources->Next())
        if (FResources->FindField("id") && FResources->FindField("name"))
          People.emplace_back(FieldText(FResources->FieldByName("id")),
                              FieldText(FResources->FieldByName("name")));
      std::stable_sort(People.begin(), People.end(), [](const auto &X, const auto &Y) {
        return QString::fromStdString(X.second).localeAwareCompare(
                   QString::fromStdString(Y.second)) < 0;
      });
      for (const auto &[Id, Name] : People)
        Add(Id, Name, -1);
    }
    if (R == 3)
      for (size_t I = 0; I < Priorities.size(); ++I)
        Add(std::to_string(Priorities[I].Value), PriorityToText(Priorities[I].Value),
            static_cast<int>(I));
    D.SetShowEmptyOption(R == 9);
    if (!FPriorityImages) {
      FPriorityImages = std::make_unique<TOVImageList>();
      if (Tdm_service *S = dm_service())
        FPriorityImages->Icons = S->imgPriority;
    }
    const std::string CFID = TOVFilterVGridCtrl::CFIDOfRow(*A->Row);
    if (!CFID.empty()) {
      const TCFField *F = FCFManager ? FCFManager->FindField(CFID) : nullptr;
      if (F) {
        D.SetShowEmptyOption(true);
        FCFImages = std::make_unique<TOVImageList>();
        for (const std::string &Bytes : F->Images())
          FCFImages->Icons.push_back(IconOfBytes(Bytes));
        D.SetImages(FCFImages.get());
        for (int I = 0; I < F->ItemCount(); ++I)
          Add(F->Item(I)->Value(), F->Item(I)->Title(), F->ItemImageIndex(I));
      }
    } else {
      D.SetImages(R == 3 ? FPriorityImages.get() : nullptr);
    }
    return;
  }
  if (auto *Date = dynamic_cast<TOVFilterVGridEditorCtrl_Date *>(&Editor); Date && Date->Row) {
    const int R = Date->Row->Tag();
    if (R == 10 || R == 11 || R == 14) {
      Date->Data().ShowEmpty = false;
      Date->Data().AllowEmpty = false;
    }
  }
}

void TOVNFilterCtrl::FillFilterList(const std::string &Name, std::vector<TFilterValue> &Values) {
  TOVFilterItem *Current = FManager->GetCurrentItem();
  TOVFilterCondition *Existing = Current ? Current->FindCondition(Name) : nullptr;
  auto *List = dynamic_cast<TOVFilterCondition_Array *>(Existing);
  auto Offer = [&](const std::string &Value, const std::string &Text) {
    if (Existing && (!List || List->HasValue(Value)))
      return;
    Values.push_back({protocol::TFieldValue(Value), QString::fromStdString(Text)});
  };
  auto Periods = [&] {
    const auto &Names = Vocabularies().RelativePeriodsA;
    for (size_t I = 0; I < Names.size(); ++I)
      Values.push_back(
          {protocol::TFieldValue(std::to_string(I + 1)), QString::fromStdString(Names[I])});
  };
  std::string SQL;
  if (Name == "Status")
    SQL = "select id,name from statuses where is_active = 1 order by follow";
  else if (Name == "Assignment")
    SQL = "select id,name from resources  where is_delete=0 order by name";
  else if (Name == "Owner")
    SQL = "select id,name from resources  where id<>1 and is_delete=0 order by name";
  else if (Name == "Department")
    SQL = "select distinct department id,department name from resources where id<>1 and "
          "is_delete=0 and department<>'' order by name";
  if (!SQL.empty()) {
    for (const auto &[Value, Text] : FetchList(SQL))
      Offer(Value, Text);
    return;
  }
  if (Name == "Priority") {
    for (const TPriority &P : Priorities)
      Offer(std::to_string(P.Value), PriorityToText(P.Value));
    return;
  }
  if (IsDateConditionName(Name)) {
    Periods();
    return;
  }
  const std::string X = CFIDOfConditionName(Name);
  const TCFField *F = X.empty() || !FCFManager ? nullptr : FCFManager->FindField(X);
  if (!F)
    return;
  if (F->Kind() == TCFFieldKind::cfkDate || F->Kind() == TCFFieldKind::cfkDateTime)
    Periods();
  else if (F->Kind() == TCFFieldKind::cfkList)
    for (int I = 0; I < F->ItemCount(); ++I)
      Values.push_back({protocol::TFieldValue(F->Item(I)->Value()),
                        QString::fromStdString(F->Item(I)->Title())});
}

void TOVNFilterCtrl::DateRangeUserFiltering(TOVFilterCondition &Condition, const std::string &Value,
                                            bool &Handled, const TOVFilterGridPopupListItem &Item) {
  auto *D = dynamic_cast<TOVFilterCondition_Date3 *>(&Condition);
  if (!D)
    return;
  TOVFilterUpdate Update(FManager.get());
  Handled = true;
  int Kind = 0;
  try {
    Kind = std::stoi(Value);
  } catch (const std::exception &) {
    return;
  }
  // Only the twelve relative periods are picks of a column list.
  if (Kind < drkLastYear || Kind > drkTomorrow)
    return;
  D->SetDateRangeKind(static_cast<uint8_t>(Kind));
  D->SetShowTasksWithoutDates(false);
  const QString Field = Item.FieldName().toLower();
  D->SetFilterDateApplyScope(Field == "begin_date" || Field == "end_date" ? 2 : 1);
}

void AttachTaskFilter(TOVNFilterCtrl &Ctrl, const TTaskFilterSetup &Setup) {
  Ctrl.Listener().SetManager(Setup.EventManager);
  Ctrl.SetCurrentUserID(Setup.CurrentUserID);
  Ctrl.SetCFManager(Setup.CFManager);
  Ctrl.SetResourceMemData(Setup.Resources);
  Ctrl.SetTaskViewCtrl(Setup.TaskView);
  if (Setup.TaskGrid)
    for (const TTaskFilterColumn &C : Setup.Columns)
      Ctrl.GridPopupListCtrl().AddColumn(C.ConditionName, C.ConditionClass, Setup.TaskGrid,
                                         C.Column);
  Ctrl.FilterManager().LoadFromXML();
}

void AddTaskFilterGridRows(widgets::TVerticalGrid &Grid) {
  using widgets::TVGEditorKind;
  struct TRow {
    const char *Caption;
    int Tag;
    TVGEditorKind Editor;
  };
  struct TCategory {
    const char *Caption;
    std::vector<TRow> Rows;
  };
  const std::vector<TCategory> Categories = {
      {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Common"),
       {{QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Name"), 8, TVGEditorKind::vekText},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "ID"), 2, TVGEditorKind::vekMaskInteger},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Status"), 7, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Priority"), 3, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Actual Time"), 13, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Estimated Time"), 12, TVGEditorKind::vekPopup}}},
      {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "By Date"),
       {{QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Date Range"), 6, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Date Created"), 10, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Date Last Modified"), 11, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Date Started"), 15, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Date Completed"), 14, TVGEditorKind::vekPopup}}},
      {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "By Resource"),
       {{QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Owner"), 4, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Assignment"), 5, TVGEditorKind::vekPopup},
        {QT_TRANSLATE_NOOP("TOVNFilterCtrl", "Department"), 9, TVGEditorKind::vekPopup}}},
  };
  Grid.BeginUpdate();
  int N = 0;
  for (const TCategory &C : Categories) {
    widgets::TVerticalGridRow *Category =
        Grid.AddCategory(QCoreApplication::translate("TOVNFilterCtrl", C.Caption));
    for (const TRow &R : C.Rows)
      Grid.AddEditorRow(Category, QStringLiteral("row") + QString::number(++N),
                        QCoreApplication::translate("TOVNFilterCtrl", R.Caption), R.Editor, R.Tag);
  }
  Grid.AddCategory(QCoreApplication::translate("TOVNFilterCtrl", "Custom Fields"), -2);
  Grid.EndUpdate();
}

} // namespace zel::client
