#include "client/core/AppConst.h"

#include <QCoreApplication>

#include <cstring>

namespace zel::client {

namespace {

TVocabularies &Store() {
  static TVocabularies V;
  return V;
}
bool Loaded = false;

template <size_t N> std::vector<std::string> Translate(const char *const (&Texts)[N]) {
  std::vector<std::string> Out;
  Out.reserve(N);
  for (const char *T : Texts)
    Out.push_back(QCoreApplication::translate("AppConst", T).toStdString());
  return Out;
}

} // namespace

void LoadVocabularies() {
  static const char *const PeriodsA[] = {
      QT_TRANSLATE_NOOP("AppConst", "Last Year"), QT_TRANSLATE_NOOP("AppConst", "Last Month"),
      QT_TRANSLATE_NOOP("AppConst", "Last Week"), QT_TRANSLATE_NOOP("AppConst", "Yesterday"),
      QT_TRANSLATE_NOOP("AppConst", "This Year"), QT_TRANSLATE_NOOP("AppConst", "This Month"),
      QT_TRANSLATE_NOOP("AppConst", "This Week"), QT_TRANSLATE_NOOP("AppConst", "Today"),
      QT_TRANSLATE_NOOP("AppConst", "Next Year"), QT_TRANSLATE_NOOP("AppConst", "Next Month"),
      QT_TRANSLATE_NOOP("AppConst", "Next Week"), QT_TRANSLATE_NOOP("AppConst", "Tomorrow")};
  static const char *const PeriodsB[] = {
      QT_TRANSLATE_NOOP("AppConst", "Yesterday"),  QT_TRANSLATE_NOOP("AppConst", "Today"),
      QT_TRANSLATE_NOOP("AppConst", "Tomorrow"),   QT_TRANSLATE_NOOP("AppConst", "Last Week"),
      QT_TRANSLATE_NOOP("AppConst", "Last Month"), QT_TRANSLATE_NOOP("AppConst", "Last Year"),
      QT_TRANSLATE_NOOP("AppConst", "This Week"),  QT_TRANSLATE_NOOP("AppConst", "This Month"),
      QT_TRANSLATE_NOOP("AppConst", "This Year"),  QT_TRANSLATE_NOOP("AppConst", "Next Week"),
      QT_TRANSLATE_NOOP("AppConst", "Next Month"), QT_TRANSLATE_NOOP("AppConst", "Next Year")};
  static const char *const Comparisons[] = {
      QT_TRANSLATE_NOOP("AppConst", "equal"),   QT_TRANSLATE_NOOP("AppConst", "doesn't equal"),
      QT_TRANSLATE_NOOP("AppConst", "less"),    QT_TRANSLATE_NOOP("AppConst", "less or equal"),
      QT_TRANSLATE_NOOP("AppConst", "greater"), QT_TRANSLATE_NOOP("AppConst", "greater or equal")};
  static const char *const SummaryKinds[] = {
      QT_TRANSLATE_NOOP("AppConst", "None"),  QT_TRANSLATE_NOOP("AppConst", "Sum"),
      QT_TRANSLATE_NOOP("AppConst", "Min"),   QT_TRANSLATE_NOOP("AppConst", "Max"),
      QT_TRANSLATE_NOOP("AppConst", "Count"), QT_TRANSLATE_NOOP("AppConst", "Average")};
  static const char *const SummaryNames[] = {
      QT_TRANSLATE_NOOP("AppConst", "Count"), QT_TRANSLATE_NOOP("AppConst", "Sum"),
      QT_TRANSLATE_NOOP("AppConst", "Average"), QT_TRANSLATE_NOOP("AppConst", "Min"),
      QT_TRANSLATE_NOOP("AppConst", "Max")};
  static const char *const LogCaptions[] = {QT_TRANSLATE_NOOP("AppConst", "Name"),
                                            QT_TRANSLATE_NOOP("AppConst", "Priority"),
                                            QT_TRANSLATE_NOOP("AppConst", "Task group"),
                                            QT_TRANSLATE_NOOP("AppConst", "Status"),
                                            QT_TRANSLATE_NOOP("AppConst", "Complete"),
                                            QT_TRANSLATE_NOOP("AppConst", "Start time"),
                                            QT_TRANSLATE_NOOP("AppConst", "Finish time"),
                                            QT_TRANSLATE_NOOP("AppConst", "Due date"),
                                            QT_TRANSLATE_NOOP("AppConst", "Note"),
                                            QT_TRANSLATE_NOOP("AppConst", "Assigned"),
                                            QT_TRANSLATE_NOOP("AppConst", "Unassigned"),
                                            QT_TRANSLATE_NOOP("AppConst", "General"),
                                            QT_TRANSLATE_NOOP("AppConst", "Estimated time"),
                                            QT_TRANSLATE_NOOP("AppConst", "Actual time"),
                                            QT_TRANSLATE_NOOP("AppConst", "Attachment"),
                                            QT_TRANSLATE_NOOP("AppConst", "Comment"),
                                            QT_TRANSLATE_NOOP("AppConst", "Mail")};
  static const char *const PriorityNames[] = {
      QT_TRANSLATE_NOOP("AppConst", "Lowest"),  QT_TRANSLATE_NOOP("AppConst", "Low"),
      QT_TRANSLATE_NOOP("AppConst", "Normal"),  QT_TRANSLATE_NOOP("AppConst", "High"),
      QT_TRANSLATE_NOOP("AppConst", "Highest"), QT_TRANSLATE_NOOP("AppConst", "Urgent")};
  static_assert(std::size(LogCaptions) == TaskLogFieldKeys.size());
  static_assert(std::size(PriorityNames) == Priorities.size());

  TVocabularies &V = Store();
  V.RelativePeriodsA = Translate(PeriodsA);
  V.RelativePeriodsB = Translate(PeriodsB);
  V.Comparisons = Translate(Comparisons);
  V.SummaryKinds = Translate(SummaryKinds);
  V.SummaryNames = Translate(SummaryNames);
  V.TaskLogCaptions = Translate(LogCaptions);
  V.PriorityNames = Translate(PriorityNames);
  Loaded = true;
}

const TVocabularies &Vocabularies() {
  if (!Loaded)
    LoadVocabularies();
  return Store();
}

int PriorityToIndex(std::int32_t Value) {
  for (size_t I = 0; I < Priorities.size(); ++I)
    if (Priorities[I].Value == Value)
      return static_cast<int>(I);
  return -1;
}

std::string PriorityToText(std::int32_t Value) {
  int I = PriorityToIndex(Value);
  return I < 0 ? std::string() : Vocabularies().PriorityNames[static_cast<size_t>(I)];
}

std::string TaskLogFieldCaption(const std::string &Key) {
  for (size_t I = 0; I < TaskLogFieldKeys.size(); ++I)
    if (Key == TaskLogFieldKeys[I])
      return Vocabularies().TaskLogCaptions[I];
  return {};
}

} // namespace zel::client
