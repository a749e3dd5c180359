#include "client/manage/Imports.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace zel::client {

bool RunTLXMLImport(QWidget *Parent, Tdm_bridge_client &Module, TConnectionUI &UI,
                    TOVEventManager &EventManager, int32_t CurrentUserID) {
  QFileDialog Dialog(Parent);
  Dialog.setAcceptMode(QFileDialog::AcceptOpen);
  Dialog.setFileMode(QFileDialog::ExistingFile);
  // "Tallyo XML(*.tlxml)|*.tlxml" in Qt's form.
  Dialog.setNameFilter(QCoreApplication::translate("TImportTLXML", "Tallyo XML(*.tlxml)"));
  Dialog.setDefaultSuffix(QStringLiteral("tlxml"));
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
    return false;
  TImportTLXML Import(Module, UI);
  Import.XMLDoc = &Module.xml;
  Import.EventManager = &EventManager;
  Import.CurrentUserID = CurrentUserID;
  Import.ImportFile(Dialog.selectedFiles().constFirst().toStdString());
  return true;
}

} // namespace zel::client
