#include "client/tasks/AlertSound.h"

#include <QFileInfo>
#include <QUrl>

#ifdef ZEL_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

namespace zel::client {

bool TAlertSound::Available() {
#ifdef ZEL_HAVE_MULTIMEDIA
  return true;
#else
  return false;
#endif
}

bool TAlertSound::Play(const QString &FileName) {
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
    return false;
#ifdef ZEL_HAVE_MULTIMEDIA
  Stop();
  if (!FEffect)
    FEffect = new QSoundEffect(this);
  FEffect->setSource(QUrl::fromLocalFile(FileName));
  FEffect->play();
  return true;
#else
  return false;
#endif
}

void TAlertSound::Stop() {
#ifdef ZEL_HAVE_MULTIMEDIA
  if (FEffect)
    FEffect->stop();
#endif
}

} // namespace zel::client
