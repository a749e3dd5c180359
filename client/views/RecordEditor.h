// TFrmBaseEditRecordEditor: a record dialog of the client (a TFrmBaseEdit
// descendant) as the record commands drive it, for the editor factories
// that client/app gives the views. Main thread only.
#pragma once

#include "client/ui/FrmBaseEdit.h"
#include "client/views/BaseViewCtrl.h"

#include <memory>

namespace zel::client {

class TFrmBaseEditRecordEditor : public TOVRecordEditor {
public:
  // Owns Form.
  explicit TFrmBaseEditRecordEditor(std::unique_ptr<TFrmBaseEdit> Form) : FForm(std::move(Form)) {}
  TFrmBaseEdit &Form() const { return *FForm; }
  void SetEventManager(TOVEventManager *Manager) override { FForm->EventManager = Manager; }
  void SetBridgeClient(Tdm_bridge_client *Module) override { FForm->BridgeClient = Module; }
  void LoadRecord(int32_t ID) override { FForm->LoadRecord(ID); }
  void LoadAsCopy(int32_t ID) override { FForm->LoadAsCopy(ID); }
  int32_t RecordID() const override { return FForm->RecordID; }
  bool ExecModal() override { return FForm->exec() == QDialog::Accepted; }

private:
  std::unique_ptr<TFrmBaseEdit> FForm;
};

} // namespace zel::client
