// TAlertSound: plays a sound file asynchronously for the notification and
// reminder alerts, through Qt Multimedia when the build has it (otherwise
// it plays nothing). Main thread only.
#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

namespace zel::client {

class TAlertSound : public QObject {
public:
  explicit TAlertSound(QObject *Owner = nullptr) : QObject(Owner) {}
  // Starts FileName, stopping what plays; false (nothing played) for an
  // empty name, a missing file or a build without sound.
  bool Play(const QString &FileName);
  void Stop();
  // Whether this build can play sounds at all.
  static bool Available();

private:
  QSoundEffect *FEffect = nullptr; // owned as a child
};

} // namespace zel::client
