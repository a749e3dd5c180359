// The platform layer: small pieces of our own in place of the operating
// system interfaces the programs were written against. Start here.
//
//   Exception.h    the root of the system's own exceptions, class-name texts
//   IniFile.h      TIniFile: settings files kept byte for byte, atomic saves
//   DataFolders.h  where the service and the client keep their files
//   DateTime.h     day numbers from 1899-12-30, civil dates, date-times
//   Text.h         ASCII letter case, trimming, replacing, SQL quoting
//   Event.h        TEvent: handler lists with scoped subscriptions
//   rtf/           the RTF codec (its own library, platform/rtf/Rtf.h)
//
// Not for: Qt (nothing here links it), the bridge protocol or databases.
#pragma once

#include "platform/DataFolders.h"
#include "platform/DateTime.h"
#include "platform/Event.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
