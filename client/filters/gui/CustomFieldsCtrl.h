// The custom-field definitions on the server: TOVCustomFiledsCtrl owns the
// client's definition manager, loads the definitions from the table
// custom_fields, stores each changed one as its own document, deletes
// removed ones, announces the changes on the event bus and, after an
// administrator's edit, regenerates the recalculation procedure and has the
// server recalculate every task. TCFEditCtrl runs the definition editor on
// an editing copy and applies it only when the editor is accepted. Main
// thread only.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/filters/CalcField.h"
#include "client/filters/CustomField.h"
#include "client/filters/CustomFieldsDataObject.h"

#include <functional>

namespace zel::protocol {
class TMemData;
}

namespace zel::client {

class TCFEditCtrl : public QObject {
public:
  explicit TCFEditCtrl(QObject *Owner = nullptr);
  // Not owned; must outlive this controller or be unset first.
  TCFManager *CFManager = nullptr;
  std::function<void(TCFEditCtrl &, bool &Allow)> OnCanEdit;
  std::function<void(TCFEditCtrl &)> OnAfterEdit;
  // Shows the editor on the copy; true when accepted. Default: the modal
  // "Edit custom fields" dialog.
  std::function<bool(TCustomFieldsDataObject &)> ShowEditor;

  void ActionUpdate(TCommandAction &A);
  void ActionExecute(TCommandAction &A);
};

inline constexpr const char *CFSaveQueryName = "SaveCF";
inline constexpr const char *CFDeleteQueryName = "DeleteCF";
inline constexpr const char *CFProcedureQueryName = "QueryTaskCalcProc";
inline constexpr const char *CFReloadQueryName = "QueryCF";
inline constexpr const char *CFDefinitionsSQL = "select id,data from custom_fields";

class TOVCustomFiledsCtrl : public TBaseSimpleViewCtrl {
public:
  TOVCustomFiledsCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      QObject *Owner = nullptr);
  ~TOVCustomFiledsCtrl() override;
  std::string ClassName() const override { return "TOVCustomFiledsCtrl"; }

  TCFManager &CFManager() { return FManager; }
  TCFEditCtrl &EditCtrl() { return FEditCtrl; }
  // The definitions dataset (columns "id" and "data"); not owned.
  void SetMemData(protocol::TMemData *Data) { FMemData = Data; }
  std::string BuildCalcProcedure();
  // Adds the procedure to the open batch when a recalculation is pending
  // and the batch's command has none yet.
  void QueueCalcProcedure();
  bool RecalcPending() const { return FRecalc; }

private:
  void Post(TBusEventKind Kind, const std::string &ID);
  void EndUpdate();

  TCFManager FManager;
  TCFCalculationManager FCalc;
  TCFEditCtrl FEditCtrl;
  protocol::TMemData *FMemData = nullptr;
  bool FRecalc = false;
  bool FBusOpen = false;
};

// What the main window's composition calls: attaches Ctrl to the session's
// event manager, binds command 1 to EditAction (may be none), gives the
// definitions the connection module's XML document and shared definitions
// dataset, and loads them. Errors of the load reach the caller.
void AttachCustomFields(TOVCustomFiledsCtrl &Ctrl, TOVEventManager *EventManager,
                        TCommandAction *EditAction);

} // namespace zel::client
