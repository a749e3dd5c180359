// What the tests that run the whole client against a real LinkService
// share: a service database set up as the service makes one, and answers
// to the dialogs the client shows.
#pragma once

#include "client/ui/LoginDialog.h"
#include "protocol/PasswordDigest.h"
#include "testing/service/TestLinkService.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>

namespace zel::client::apptests {

// Answers the next modal dialog of type T with Answer, once, from the
// event loop (the dialog runs its own).
template <class T> void AnswerDialog(std::function<void(T &)> Answer) {
  auto *Timer = new QTimer(qApp);
  Timer->setInterval(30);
  QObject::connect(Timer, &QTimer::timeout, [Timer, Answer] {
    if (T *D = qobject_cast<T *>(QApplication::activeModalWidget())) {
      Timer->stop();
      Timer->deleteLater();
      Answer(*D);
    }
  });
  Timer->start();
}

inline testing::TTestLinkServiceOptions FullSchema() {
  testing::TTestLinkServiceOptions O;
  O.FullSchema = true;
  return O;
}

// Names the service's database Name and gives the Administrator the
// default password, in the form new databases store it.
inline void PrepareDatabase(testing::TTestLinkService &Service, const std::string &Name) {
  Service.Server().Registry()->ItemByID(Service.DatabaseID()).Name = Name;
  Service.RunScript("update resources set pswd='" + protocol::Lookup2Digest("qorvi") +
                    "' where id=2;\ncommit;\n");
}

// Logs in as the Administrator with the default password once the login
// dialog is up.
inline void LogInAsAdministrator() {
  AnswerDialog<TFrmLogin>([](TFrmLogin &L) {
    L.eUser->setCurrentIndex(L.eUser->findText("Administrator"));
    L.ePassword->setText("qorvi");
    L.bOk->click();
  });
}

} // namespace zel::client::apptests
