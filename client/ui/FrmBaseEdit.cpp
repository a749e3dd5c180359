#include "client/ui/FrmBaseEdit.h"

#include "client/connection/BridgeClientModule.h"
#include "platform/Text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QVBoxLayout>

namespace zel::client {

using namespace protocol;

namespace {

// Closes the bridge client's batch when the scope ends, sent or not.
class TPacketScope {
public:
  explicit TPacketScope(Tdm_bridge_client &M) : FModule(M) { FModule.BeginPacket(); }
  ~TPacketScope() {
    try {
      FModule.EndPacket();
    } catch (...) {
      // Only a batch closed by somebody else can fail here.
    }
  }
  TPacketScope(const TPacketScope &) = delete;
  TPacketScope &operator=(const TPacketScope &) = delete;

private:
  Tdm_bridge_client &FModule;
};

} // namespace

TFrmBaseEdit::TFrmBaseEdit(QWidget *Parent) : TFrmBase(Parent) {
  auto *Outer = new QVBoxLayout(this);
  pGlobal = new QWidget(this);
  auto *GlobalLayout = new QVBoxLayout(pGlobal);
  GlobalLayout->setContentsMargins(0, 0, 0, 0);
  pMain = new QWidget(pGlobal);
  pBottom = new QWidget(pGlobal);
  GlobalLayout->addWidget(pMain, 1);
  GlobalLayout->addWidget(pBottom);
  Outer->addWidget(pGlobal);
  auto *Buttons = new QHBoxLayout(pBottom);
  Buttons->setContentsMargins(0, 0, 0, 0);
  Buttons->addStretch(1);
  bOk = new QPushButton(ActionOk->text(), pBottom);
  bCancel = new QPushButton(ActionCancel->text(), pBottom);
  bOk->setAccessibleName(tr("Ok"));
  bCancel->setAccessibleName(tr("Cancel"));
  bOk->setAutoDefault(false);
  bCancel->setAutoDefault(false);
  Buttons->addWidget(bOk);
  Buttons->addWidget(bCancel);
  connect(bOk, &QPushButton::clicked, ActionOk, &QAction::trigger);
  connect(bCancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
  ActionUpdate_DoOk();
}

TFrmBaseEdit::~TFrmBaseEdit() = default;

bool TFrmBaseEdit::BridgeConnected() const { return BridgeClient && BridgeClient->dbc.GetActive(); }

void TFrmBaseEdit::ShowValidationMessage(const QString &Message) {
  QMessageBox::information(this, windowTitle(), Message, QMessageBox::Ok);
}

void TFrmBaseEdit::ShowError(const QString &Message) {
  QMessageBox::critical(this, windowTitle(), Message, QMessageBox::Ok);
}

TFBCommand *TFrmBaseEdit::GetCurrentCommand() const {
  if (!BridgeClient || !BridgeClient->dbc.PacketBuilder().InPacket())
    return nullptr;
  return BridgeClient->dbc.PacketBuilder().GetCurrentCommand();
}

TFBResultContainer *TFrmBaseEdit::GetPacketResults() const {
  if (!BridgeClient || !BridgeClient->dbc.PacketBuilder().InPacket())
    return nullptr;
  return &BridgeClient->dbc.PacketBuilder().GetCurrentResults();
}

TMemData *TFrmBaseEdit::ResultByName(const std::string &Name) const {
  if (!GetPacketResults())
    return nullptr;
  try {
    return &BridgeClient->ResultByName(Name);
  } catch (const std::exception &) {
    return nullptr;
  }
}

void TFrmBaseEdit::AddExistsCheck() {
  if (ExistsCheckProc.empty())
    return;
  TFBCommand *Command = GetCurrentCommand();
  if (!Command)
    return;
  ExistsCheckProc = platform::UpperAscii("SP_" + TableName + "_Exists_Check");
  Command->AddSQL("execute procedure " + ExistsCheckProc + "(" + std::to_string(RecordID) + ")");
}

void TFrmBaseEdit::AddLoadQueries() {
  if (IsEditRecord()) {
    AddExistsCheck();
    if (!ViewName.empty()) {
      qr.Close();
      qr.ClearFields();
      TFBSQLQuery &Q = GetCurrentCommand()->AddSQL(
          "select * from " + ViewName + " where id=" + std::to_string(RecordID), &qr, "qr");
      Q.SetCreateFields(true);
    }
  }
  if (IsNewRecord() || CopyMode)
    BridgeClient->PrepareIDs(1);
  AddLoadCommands();
}

void TFrmBaseEdit::LoadRecord(int32_t ID) {
  if (!BridgeConnected())
    return;
  RecordID = ID;
  Mode = ID > 0 ? 1 : 0;
  try {
    TPacketScope Packet(*BridgeClient);
    AddLoadQueries();
    BridgeClient->dbc.PacketBuilder().SendPacket();
  } catch (...) {
    // The views read RecordID 0 as "the record is gone".
    RecordID = 0;
    Mode = 0;
    throw;
  }
  ClearControls();
  if (RecordID > 0) {
    setWindowTitle(EditCaption);
    LoadData();
    SetModified(false);
  } else {
    setWindowTitle(NewCaption);
    SetModified(true);
  }
  if (IsNewRecord() || CopyMode)
    NewID = BridgeClient->GetReservedID();
}

void TFrmBaseEdit::LoadAsCopy(int32_t ID) {
  CopyMode = true;
  try {
    LoadRecord(ID);
  } catch (...) {
    CopyMode = false;
    throw;
  }
  RecordID = 0;
  Mode = 0;
  setWindowTitle(NewCaption);
  AfterCopy(ID);
  SetModified(true);
  CopyMode = false;
}

void TFrmBaseEdit::SetDataObject(void *Object) {
  DataObject = Object;
  ClearControls();
  if (Object) {
    setWindowTitle(EditCaption);
    Mode = 1;
    LoadData();
    SetModified(false);
  }
}

void TFrmBaseEdit::SetModified(bool Value) {
  Modified = Value;
  ActionUpdate_DoOk();
}

void TFrmBaseEdit::ActionUpdate_DoOk() {
  ActionOk->setEnabled(Modified);
  bOk->setEnabled(Modified);
}

void TFrmBaseEdit::LoadData() {
  LoadControls();
  AfterLoadControls();
}

void TFrmBaseEdit::Save() {
  if (!Modified)
    return;
  bool OK = true;
  QString Message;
  Validate(OK, Message, true);
  if (!OK) {
    ShowValidationMessage(Message);
    return;
  }
  if (DataObject) {
    StoreControls();
    SetModified(false);
    return;
  }
  if (!BridgeClient)
    return;
  SetModified(false);
  SQLBuilder.ClearFields();
  SQLBuilder.SetTableName(TableName);
  try {
    TPacketScope Packet(*BridgeClient);
    if (IsEditRecord())
      AddExistsCheck();
    BeforeSaveQueries();
    if (!TableName.empty()) {
      TFBSQLQuery &Query = GetCurrentCommand()->AddQuery();
      StoreControls();
      if (IsEditRecord()) {
        SQLBuilder.SetWhere("id=" + std::to_string(RecordID));
        Query.SetSQL(SQLBuilder.GetUpdateSQL());
      } else {
        RecordID = NewID;
        SQLBuilder.AddInteger("id", NewID);
        Query.SetSQL(SQLBuilder.GetInsertSQL());
      }
    }
    AfterSaveQueries();
    if (EventManager) {
      {
        TOVEventBracket Before(*EventManager);
        PostBeforeEvents();
      }
      {
        TOVEventBracket Record(*EventManager);
        EventManager->PostEvent(IsEditRecord() ? EditEventKind : InsertEventKind,
                                TOVEventData(RecordID));
        PostAfterEvents();
      }
    }
    BridgeClient->dbc.PacketBuilder().SendPacket();
  } catch (...) {
    if (IsNewRecord())
      RecordID = 0;
    SetModified(true);
    throw;
  }
}

void TFrmBaseEdit::DoOk() {
  bOk->setFocus();
  try {
    Save();
  } catch (const std::exception &E) {
    ShowError(QString::fromStdString(E.what()));
    return;
  } catch (...) {
    ShowError(tr("Unknown error"));
    return;
  }
  if (Modified)
    return;
  if (IsPopup()) {
    setResult(QDialog::Accepted);
    CloseEditor();
  } else {
    done(QDialog::Accepted);
  }
}

void TFrmBaseEdit::DoCancel() {
  setResult(QDialog::Rejected);
  CloseEditor();
}

void TFrmBaseEdit::CloseEditor() {
  if (FPopupEdit)
    FPopupEdit->ClosePopup(result() == QDialog::Accepted);
  else
    reject();
}

void TFrmBaseEdit::keyPressEvent(QKeyEvent *Event) {
  const auto Mods =
      Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (Mods == Qt::NoModifier && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
    bool Allow = true;
    CanOkByEnter(Allow);
    if (Allow)
      ActionOk->trigger();
    Event->accept();
    return;
  }
  if (Mods == Qt::NoModifier && Event->key() == Qt::Key_Escape) {
    bool Allow = true;
    CanCancelByEscape(Allow);
    if (Allow)
      ActionCancel->trigger();
    Event->accept();
    return;
  }
  TFrmBase::keyPressEvent(Event);
}

} // namespace zel::client
