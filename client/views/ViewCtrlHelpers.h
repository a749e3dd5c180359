// The adapters through which a grid or tree view controller talks to the
// kit's views, so that its commands (auto width, preview, footer, expand,
// export, the data controller, what the mouse is over) do not depend on
// the kind of view: TBaseViewCtrlHelper with empty defaults,
// TGridViewCtrlHelper over a TGridView and TTreeViewCtrlHelper over a
// TTreeList. Both view helpers are the TOVDataController of their view.
// Owned by their controller; they own nothing. Main thread only.
#pragma once

#include "client/core/CommandAction.h"
#include "client/views/DataController.h"
#include "widgets/GridView.h"
#include "widgets/Scheduler.h"
#include "widgets/TreeList.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace zel::client {

class TBaseViewCtrlHelper : public QObject {
public:
  using QObject::QObject;
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  // A mouse press on the view at Pos (view coordinates).
  virtual void MouseDown(Qt::MouseButton Button, const QPoint &Pos) {
    (void)Button;
    (void)Pos;
  }
  virtual void ToggleAutoWidth() {}
  virtual void AutoWidthUpdate(TCommandAction &A) { A.Enabled = false; }
  virtual void TogglePreview() {}
  virtual void PreviewUpdate(TCommandAction &A) { A.Enabled = false; }
  virtual void ExpandAll() {}
  virtual void ExpandAllUpdate(TCommandAction &A) { A.Enabled = false; }
  virtual void ToggleFooter() {}
  virtual void FooterUpdate(TCommandAction &A) { A.Enabled = false; }
  // Write the view's rows to FileName; false with the reason in Error.
  virtual bool ExportToExcel(const QString &FileName, QString &Error) {
    (void)FileName;
    Error.clear();
    return false;
  }
  virtual bool ExportToHTML(const QString &FileName, QString &Error) {
    (void)FileName;
    Error.clear();
    return false;
  }
  virtual TOVDataController *GetDataController() { return nullptr; }
  // What lies under the mouse cursor now.
  virtual bool IsMouseOverRecord() const { return false; }
  virtual bool IsMouseOverEmptyArea() const { return false; }
};

class TGridViewCtrlHelper : public TBaseViewCtrlHelper, public TOVDataController {
public:
  using TBaseViewCtrlHelper::TBaseViewCtrlHelper;
  // Takes its summary hook back from the grid, which may outlive it.
  ~TGridViewCtrlHelper() override;
  widgets::TGridView *View() const { return FView; }
  // Binds the view (nullptr unbinds); the summary hook fires
  // OnAfterSummary while the view is bound.
  void SetView(widgets::TGridView *View);
  std::function<void(widgets::TGridDataController &Summary)> OnAfterSummary;

  void BeginUpdate() override;
  void EndUpdate() override;
  void ToggleAutoWidth() override;
  void AutoWidthUpdate(TCommandAction &A) override;
  void TogglePreview() override;
  void PreviewUpdate(TCommandAction &A) override;
  bool ExportToExcel(const QString &FileName, QString &Error) override;
  bool ExportToHTML(const QString &FileName, QString &Error) override;
  TOVDataController *GetDataController() override { return FView ? this : nullptr; }
  bool IsMouseOverRecord() const override;
  bool IsMouseOverEmptyArea() const override;

  // --- TOVDataController ---
  int RowCount() const override;
  bool IsGroupRow(int Row) const override;
  int64_t RowKey(int Row) const override;
  int FocusedRow() const override;
  int64_t FocusedKey() const override;
  std::vector<int64_t> SelectedKeys() const override;
  bool FocusKey(int64_t Key) override;
  void ClearFocus() override;
  bool SelectKey(int64_t Key) override;
  void ClearSelection() override;
  void SelectFocused() override;
  void MakeFocusedVisible() override;

private:
  void ReleaseHook();

  QPointer<widgets::TGridView> FView;
  // The data controller holding our hook: it may live on without the view.
  QPointer<widgets::TGridDataController> FHooked;
};

class TTreeViewCtrlHelper : public TBaseViewCtrlHelper, public TOVDataController {
public:
  using TBaseViewCtrlHelper::TBaseViewCtrlHelper;
  widgets::TTreeList *View() const { return FView; }
  // Binds the tree (nullptr unbinds): its root value becomes RootID when
  // that is above 0, and the record menu opens only over a node.
  void SetView(widgets::TTreeList *View);
  int64_t RootID() const { return FRootID; }
  // With a tree, its root value follows whatever the sign.
  void SetRootID(int64_t ID);
  // Record menu and header menu (not owned).
  void SetPopupMenu(QMenu *Menu) { FPopupMenu = Menu; }
  QMenu *PopupMenu() const { return FPopupMenu; }
  void SetPopupMenuHeader(QMenu *Menu) { FPopupMenuHeader = Menu; }
  QMenu *PopupMenuHeader() const { return FPopupMenuHeader; }

  void BeginUpdate() override;
  void EndUpdate() override;
  void MouseDown(Qt::MouseButton Button, const QPoint &Pos) override;
  void ToggleAutoWidth() override;
  void AutoWidthUpdate(TCommandAction &A) override;
  void TogglePreview() override;
  void PreviewUpdate(TCommandAction &A) override;
  void ExpandAll() override;
  void ExpandAllUpdate(TCommandAction &A) override;
  void ToggleFooter() override;
  void FooterUpdate(TCommandAction &A) override;
  bool ExportToExcel(const QString &FileName, QString &Error) override;
  bool ExportToHTML(const QString &FileName, QString &Error) override;
  TOVDataController *GetDataController() override { return FView ? this : nullptr; }
  bool IsMouseOverRecord() const override;
  bool IsMouseOverEmptyArea() const override;

  // --- TOVDataController: rows are every node in absolute order ---
  int RowCount() const override;
  bool IsGroupRow(int) const override { return false; }
  int64_t RowKey(int Row) const override;
  int FocusedRow() const override;
  int64_t FocusedKey() const override;
  std::vector<int64_t> SelectedKeys() const override;
  bool FocusKey(int64_t Key) override;
  void ClearFocus() override;
  bool SelectKey(int64_t Key) override;
  void ClearSelection() override;
  void SelectFocused() override;
  void MakeFocusedVisible() override;
  int RowAfterFocusedPart() const override;

private:
  struct TNodeRow {
    int64_t Key;
    int Level;
  };
  const std::vector<TNodeRow> &Nodes() const;

  QPointer<widgets::TTreeList> FView;
  int64_t FRootID = 0;
  QPointer<QMenu> FPopupMenu, FPopupMenuHeader;
  mutable std::vector<TNodeRow> FNodes;
  mutable bool FNodesStale = true;
  std::vector<QMetaObject::Connection> FConnections;
};

// The scheduler's adapter: it has no data controller (the calendar
// controller keeps its own focus and selection).
class TCalendarViewCtrlHelper : public TBaseViewCtrlHelper {
public:
  using TBaseViewCtrlHelper::TBaseViewCtrlHelper;
  widgets::TScheduler *View() const { return FView; }
  void SetView(widgets::TScheduler *View) { FView = View; }
  void BeginUpdate() override;
  void EndUpdate() override;
  // Every event of the storage, each headed "Event %d", no date range.
  bool ExportToExcel(const QString &FileName, QString &Error) override;
  bool ExportToHTML(const QString &FileName, QString &Error) override;
  bool IsMouseOverRecord() const override;
  // Over a paging button or a time cell.
  bool IsMouseOverEmptyArea() const override;

private:
  QPointer<widgets::TScheduler> FView;
};

} // namespace zel::client
