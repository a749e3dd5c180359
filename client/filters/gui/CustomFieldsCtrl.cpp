#include "client/filters/gui/CustomFieldsCtrl.h"

#include "client/core/EventManager.h"
#include "client/filters/gui/CustomFieldDialogs.h"
#include "protocol/MemData.h"

#include <charconv>
#include <limits>

namespace zel::client {

TCFEditCtrl::TCFEditCtrl(QObject *Owner) : QObject(Owner) {
  ShowEditor = [](TCustomFieldsDataObject &Copy) {
    TFrmCustomFieldsEdit D;
    D.SetDataObject(&Copy);
    return D.exec() == QDialog::Accepted;
  };
}

void TCFEditCtrl::ActionUpdate(TCommandAction &A) {
  bool Allow = true;
  if (CFManager && OnCanEdit)
    OnCanEdit(*this, Allow);
  A.Enabled = CFManager && Allow;
}

void TCFEditCtrl::ActionExecute(TCommandAction &) {
  if (!CFManager || !ShowEditor)
    return;
  std::unique_ptr<TCustomFieldsDataObject> Copy = TCustomFieldsDataObject::FromManager(*CFManager);
  if (!ShowEditor(*Copy))
    return;
  if (OnAfterEdit)
    OnAfterEdit(*this);
  Copy->ApplyTo(*CFManager);
}

namespace {

std::string FieldText(const protocol::TField &F) {
  return F.IsNull() ? std::string() : F.AsString();
}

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

protocol::TFBSQLQuery &QueryNamed(protocol::TFBCommand &C, const char *Name, const char *SQL) {
  if (protocol::TFBSQLQuery *Q = C.FindQuery(Name))
    return *Q;
  return C.AddSQL(SQL, nullptr, Name);
}

} // namespace

TOVCustomFiledsCtrl::TOVCustomFiledsCtrl(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, QObject *Owner)
    : TBaseSimpleViewCtrl(Module, Manager, Owner) {
  FManager.SaveFieldsSeparately = true;
  FManager.OnGetFieldIDs = [this](TCFManager &, std::vector<std::string> &IDs) {
    IDs.clear();
    if (!FMemData || !FMemData->FindField("id"))
      return;
    for (FMemData->First(); !FMemData->Eof(); FMemData->Next())
      IDs.push_back(FieldText(FMemData->FieldByName("id")));
  };
  FManager.OnLoadField = [this](TCFManager &, const std::string &ID, std::string &Stream) {
    if (!FMemData || !FMemData->FindField("id") || !FMemData->FindField("data"))
      return;
    for (FMemData->First(); !FMemData->Eof(); FMemData->Next())
      if (FieldText(FMemData->FieldByName("id")) == ID) {
        Stream = FieldText(FMemData->FieldByName("data"));
        return;
      }
  };
  FManager.OnNewID = [this](std::string &ID) {
    ID = std::to_string(this->Module().GetReservedID());
  };
  FManager.OnReserveIDs = [this](TCFManager &, int Count) {
    if (Count > 0)
      this->Module().ReserveIDs(Count);
  };
  FManager.OnSaveField = [this](TCFManager &, const std::string &ID, const std::string &Stream) {
    const TCFField *F = FManager.FindField(ID);
    protocol::TFBSQLQuery &Q =
        QueryNamed(CurrentCommand(), CFSaveQueryName,
                   "execute procedure custom_fields_iu(:id, :name, :kind, :data)");
    Q.AddParamList();
    Q.ParamByName("id").SetAsString(ID);
    Q.ParamByName("name").SetAsString(F ? F->Title() : std::string());
    Q.ParamByName("kind").SetAsInteger(F ? static_cast<int32_t>(F->Kind()) : 0);
    Q.ParamByName("data").SetAsBlob(Stream);
  };
  FManager.OnDeleteFields = [this](TCFManager &, const std::vector<std::string> &IDs) {
    QueueCalcProcedure();
    protocol::TFBSQLQuery &Q =
        QueryNamed(CurrentCommand(), CFDeleteQueryName, "execute procedure custom_fields_d(:id)");
    for (const std::string &ID : IDs) {
      Q.AddParamList();
      Q.ParamByName("id").SetAsString(ID);
    }
  };
  FManager.OnBeforeSave = [this](TCFManager &) {
    this->Module().SetRecalcTaskEnabled(false);
    RunInOwnBatch(*this, [this] {
      QueueCalcProcedure();
      ExecutePacket();
    });
    BeginPacket(); // the batch of the documents
  };
  FManager.OnAfterSave = [this](TCFManager &) {
    try {
      ExecutePacket();
    } catch (...) {
      this->Module().SetRecalcTaskEnabled(true);
      EndPacket();
      throw;
    }
    this->Module().SetRecalcTaskEnabled(true);
    EndPacket();
  };
  FManager.OnFieldAdded = [this](TCFManager &, TCFField &F) {
    Post(ekCustomFieldInserted, F.ID());
  };
  FManager.OnFieldChanged = [this](TCFManager &, TCFField &F) {
    Post(ekCustomFieldEdited, F.ID());
  };
  FManager.OnFieldDeleted = [this](TCFManager &, const std::string &ID) {
    Post(ekCustomFieldDeleted, ID);
  };
  FManager.OnBeginUpdate = [this](TCFManager &) {
    if (TOVEventManager *E = Listener().Manager()) {
      E->BeginUpdate();
      FBusOpen = true;
    }
    BeginPacket();
  };
  FManager.OnEndUpdate = [this](TCFManager &) { EndUpdate(); };

  FEditCtrl.CFManager = &FManager;
  FEditCtrl.OnCanEdit = [this](TCFEditCtrl &, bool &Allow) {
    std::string Name;
    int64_t Role = 0;
    bool Admin = false;
    Allow = this->Module().GetUserInfo(CurrentUserID(), Name, Role, Admin) && Admin;
  };
  FEditCtrl.OnAfterEdit = [this](TCFEditCtrl &) { FRecalc = true; };
  Commands().RegisterCommand(
      1, [this](TCommandAction &A) { FEditCtrl.ActionUpdate(A); },
      [this](TCommandAction &A) { FEditCtrl.ActionExecute(A); });
}

TOVCustomFiledsCtrl::~TOVCustomFiledsCtrl() {
  FManager.OnBeginUpdate = nullptr;
  FManager.OnEndUpdate = nullptr;
  FManager.OnSaveField = nullptr;
  FManager.OnDeleteFields = nullptr;
  FManager.OnBeforeSave = nullptr;
  FManager.OnAfterSave = nullptr;
  FManager.OnFieldAdded = nullptr;
  FManager.OnFieldChanged = nullptr;
  FManager.OnFieldDeleted = nullptr;
}

std::string TOVCustomFiledsCtrl::BuildCalcProcedure() {
  return zel::client::BuildCalcProcedure(FCalc, FManager);
}

void TOVCustomFiledsCtrl::QueueCalcProcedure() {
  if (!FRecalc || !InPacket() || CurrentCommand().FindQuery(CFProcedureQueryName))
    return;
  CurrentCommand().AddSQL(BuildCalcProcedure(), nullptr, CFProcedureQueryName);
}

void TOVCustomFiledsCtrl::Post(TBusEventKind Kind, const std::string &ID) {
  TOVEventManager *E = Listener().Manager();
  if (!E)
    return;
  // Identifiers are 64-bit; the bus carries 32-bit record ids, so a larger
  // one is announced without a target (its listeners rebuild everything).
  long long V = 0;
  const auto [End, Error] = std::from_chars(ID.data(), ID.data() + ID.size(), V);
  const bool Fits = Error == std::errc() && End == ID.data() + ID.size() &&
                    V >= std::numeric_limits<int32_t>::min() &&
                    V <= std::numeric_limits<int32_t>::max();
  E->PostEvent(Kind, Fits ? TOVEventData(static_cast<int32_t>(V)) : TOVEventData(NoTarget));
}

void TOVCustomFiledsCtrl::EndUpdate() {
  TOVEventManager *E = Listener().Manager();
  auto CloseBus = [&] {
    if (FBusOpen && E) {
      FBusOpen = false;
      E->EndUpdate();
    }
  };
  try {
    if (!FRecalc)
      CloseBus();
    QueueCalcProcedure();
    protocol::TFBCommand &C = CurrentCommand();
    if (!C.FindQuery(CFReloadQueryName))
      C.AddSQL(CFDefinitionsSQL, FMemData, CFReloadQueryName);
    ExecutePacket();
    if (FRecalc) {
      RunInOwnBatch(*this, [&] {
        CurrentCommand().AddSQL("execute procedure sp_recalc_all_tasks", nullptr, "RecalcAllTasks");
        CloseBus();
        ExecutePacket();
        FRecalc = false;
      });
    }
  } catch (...) {
    try {
      CloseBus();
    } catch (...) {
    }
    EndPacket();
    throw;
  }
  EndPacket();
}

void AttachCustomFields(TOVCustomFiledsCtrl &Ctrl, TOVEventManager *EventManager,
                        TCommandAction *EditAction) {
  Ctrl.Listener().SetManager(EventManager);
  Ctrl.Commands().SetAction(1, EditAction);
  Ctrl.CFManager().SetXMLDocument(&Ctrl.Module().xml);
  Ctrl.SetMemData(&Ctrl.Module().DataSets.qCustomFields.Data());
  Ctrl.CFManager().LoadFromXML();
}

} // namespace zel::client
