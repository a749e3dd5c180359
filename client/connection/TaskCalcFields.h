// TTaskCalcFields: the calculated fields and shown texts of the shared task
// datasets (time left, overdue state and colour kind, rights summary,
// custom-field information, dates in the user's short formats, status,
// priority and duration texts), bound as hooks on the datasets. The clock
// and the locale are given, so that the results do not depend on when and
// where they run. Main thread only, like the datasets.
#pragma once

#include "client/connection/SharedDataSets.h"
#include "client/core/AppPropertiesMng.h"

#include <QLocale>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zel::client {

class TOVStatusManager;

// One custom-field definition as the task datasets need it.
struct TCustomFieldDef {
  std::string ID;
  std::string Title;
  int Follow = 0;
  bool Active = true;
  // The field's value as the definition shows it (without quotes).
  std::function<std::string(const protocol::TField &Field)> ValueToText;
};

// The custom-field definitions the composition copies from the client's
// custom-field manager; Exists is false while there is no manager.
class TCustomFieldDefs {
public:
  bool Exists = false;
  void Clear() { FDefs.clear(); }
  void Add(TCustomFieldDef Def) { FDefs[Def.ID] = std::move(Def); }
  // None when the id is unknown.
  const TCustomFieldDef *Find(const std::string &ID) const;

private:
  std::map<std::string, TCustomFieldDef> FDefs;
};

class TTaskCalcFields {
public:
  // Now: the current date-time (days since 1899-12-30). Statuses may give
  // none (no status model yet). Everything given must outlive this object.
  TTaskCalcFields(const TOVAppPropertiesMng &Props, std::function<double()> Now,
                  std::function<const TOVStatusManager *()> Statuses,
                  const TCustomFieldDefs &CustomFields, QLocale Locale = QLocale());

  // Binds every hook to the datasets of Sets that have its fields.
  void Bind(TSharedDataSets &Sets);

  // --- the pieces, on the current record of Data ---
  // GrantSummary: "CEDP" for a group, "ED" for a task, "-" for each right
  // that is not 1; none (unchanged) for other rows.
  static std::optional<std::string> GrantSummary(const protocol::TMemData &Data);
  // TimeLeft in days; none for "unchanged", a null value for complete tasks.
  std::optional<protocol::TFieldValue> TimeLeft(const protocol::TMemData &Data) const;
  // is_overdue and before_overdue_color_kind.
  struct TOverdue {
    bool IsOverdue = false;
    int ColorKind = -1;
  };
  TOverdue Overdue(const protocol::TMemData &Data) const;
  // The custom-field information text of the row (null without listed ids).
  protocol::TFieldValue CustomFieldInfo(const TSharedDataSet &Set) const;
  // The shown text of a "CF_" + id field.
  std::string CustomFieldGetText(const protocol::TField &Field) const;
  // Lines folded into columns of three rows.
  static std::vector<std::string> FoldColumns(std::vector<std::string> Lines);

  std::string DateText(double Value) const;
  std::string DateTimeText(double Value) const;

private:
  const TOVAppPropertiesMng &FProps;
  std::function<double()> FNow;
  std::function<const TOVStatusManager *()> FStatuses;
  const TCustomFieldDefs &FCustomFields;
  QLocale FLocale;
};

} // namespace zel::client
