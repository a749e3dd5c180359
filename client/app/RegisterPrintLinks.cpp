// Printing of the panels: a print link over each printable view of the
// window, set on its controller, which enables its Print and Print
// Preview commands. The links are kept by the window; the controllers
// hold them weakly.
#include "client/app/OvdeskProgram.h"

#include "client/tasks/TaskHistoryCtrl.h"
#include "client/views/BaseTGViewCtrl.h"
#include "client/views/ChartCtrl.h"
#include "widgets/GridView.h"
#include "widgets/PrintLinks.h"
#include "widgets/RichTextEdit.h"
#include "widgets/Scheduler.h"
#include "widgets/TreeList.h"

#include <QDockWidget>
#include <QObject>

#include <memory>
#include <vector>

namespace zel::client {

namespace {

constexpr const char *PrintLinksPartsName = "PrintLinksParts";

// The controller's side of a kit link.
class TViewPrintLinkAdapter : public TPrintLink {
public:
  explicit TViewPrintLinkAdapter(std::unique_ptr<widgets::TViewPrintLink> Link)
      : FLink(std::move(Link)) {}
  void SetReportTitle(const std::string &Title) override {
    FLink->SetReportTitle(QString::fromStdString(Title));
  }
  void PrintWithDialog() override { FLink->PrintWithDialog(); }
  void Preview() override { FLink->Preview(); }

private:
  std::unique_ptr<widgets::TViewPrintLink> FLink;
};

class TPrintLinksParts : public QObject {
public:
  explicit TPrintLinksParts(QObject *Parent) : QObject(Parent) {
    setObjectName(PrintLinksPartsName);
  }
  std::vector<std::shared_ptr<TPrintLink>> Links;
};

template <typename T> T *CtrlOf(TMainComposition &C, const char *Name) {
  TComposedCtrl *X = C.Find(Name);
  return X ? dynamic_cast<T *>(X->Ctrl) : nullptr;
}

} // namespace

void RegisterPrintLinks(TOvdeskProgram &P, TMainComposition &C) {
  TFrmMain &W = *P.Window();
  auto *Parts = new TPrintLinksParts(&W);
  // 10. Every controller exists: each printable one gets its link.
  C.AddStep(10, [&W, &C, Parts] {
    Parts->Links.clear();
    const auto Bind = [&](TBaseSimpleViewCtrl *Ctrl, std::unique_ptr<widgets::TViewPrintLink> L) {
      if (!Ctrl)
        return;
      auto Link = std::make_shared<TViewPrintLinkAdapter>(std::move(L));
      Parts->Links.push_back(Link);
      Ctrl->SetPrintLink(Link);
    };
    const auto Grid = [&](const char *Name, widgets::TGridView *View, const QString &Title) {
      if (View)
        Bind(CtrlOf<TBaseSimpleViewCtrl>(C, Name),
             std::make_unique<widgets::TGridPrintLink>(View, &W, Title));
    };
    if (auto *R = CtrlOf<TOVBaseTGViewCtrl>(C, ResourceListCtrlName))
      Grid(ResourceListCtrlName, R->GridView(), QObject::tr("Resource List"));
    if (auto *L = CtrlOf<TOVBaseTGViewCtrl>(C, TaskGridCtrlName))
      Grid(TaskGridCtrlName, L->GridView(), QObject::tr("Task List"));
    if (auto *H = CtrlOf<TOVTaskHistoryCtrl>(C, "TaskHistoryCtrl"))
      Grid("TaskHistoryCtrl", H->GridView(), {});
    // The comments print as their list.
    Grid("CommentsCtrl", W.dpComments->findChild<widgets::TGridView *>("GridCommentsTableView"),
         QObject::tr("Comments"));
    if (auto *T = CtrlOf<TOVBaseTGViewCtrl>(C, TreeViewCtrlName); T && T->TreeList())
      Bind(T, std::make_unique<widgets::TTreeListPrintLink>(T->TreeList(), &W,
                                                            QObject::tr("Task Tree")));
    if (auto *K = CtrlOf<TOVBaseTGViewCtrl>(C, CalendarCtrlName); K && K->Scheduler())
      Bind(K, std::make_unique<widgets::TWidgetPrintLink>(K->Scheduler(), &W,
                                                          QObject::tr("Calendar")));
    if (auto *Note = W.dpNotes->findChild<widgets::TRichTextEdit *>("reNote"))
      Bind(CtrlOf<TBaseSimpleViewCtrl>(C, "NoteCtrl"),
           std::make_unique<widgets::TRichTextPrintLink>(Note, &W, QObject::tr("Note")));
    if (auto *Chart = CtrlOf<TOVChartCtrl>(C, "ChartCtrl"); Chart && Chart->ChartView())
      Bind(Chart, std::make_unique<widgets::TWidgetPrintLink>(Chart->ChartView(), &W));
  });
}

} // namespace zel::client
