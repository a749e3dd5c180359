#include "client/views/TaskColors.h"

#include "client/core/AppPropertiesMng.h"
#include "client/core/StatusManager.h"

namespace zel::client {

QColor StoredColorToQColor(int32_t C) {
  return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

std::optional<double> FieldNumber(const protocol::TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return static_cast<double>(*I);
  if (const auto *D = std::get_if<double>(&V))
    return *D;
  if (const auto *B = std::get_if<bool>(&V))
    return *B ? 1.0 : 0.0;
  return std::nullopt;
}

QColor StatusFontColor(const TOVStatusManager *Statuses, const protocol::TFieldValue &StatusID) {
  const auto ID = FieldNumber(StatusID);
  if (!Statuses || !ID)
    return {};
  const TOVStatusData *S = Statuses->FindStatus(static_cast<int32_t>(*ID));
  // clNone and the system text colour leave the palette's own.
  if (!S || S->Color() == clNone || S->Color() == clWindowText || S->Color() < 0)
    return {};
  return StoredColorToQColor(S->Color());
}

QColor OverdueBackground(const TOVAppPropertiesMng *P, const protocol::TFieldValue &IsOverdue,
                         const protocol::TFieldValue &BeforeKind) {
  if (!P || !P->HighlightOverdueTask())
    return {};
  QColor Out;
  if (FieldNumber(IsOverdue).value_or(0) != 0)
    Out = StoredColorToQColor(P->OverdueTaskColor());
  const double Kind = FieldNumber(BeforeKind).value_or(0);
  if (Kind == 1)
    Out = StoredColorToQColor(P->OverdueTaskColorBefore1());
  else if (Kind == 2)
    Out = StoredColorToQColor(P->OverdueTaskColorBefore2());
  return Out;
}

} // namespace zel::client
