// TOVBaseTGViewCtrl: a SQL-backed view controller bound to a kit grid or
// tree list. It turns focus changes into one debounced announcement (400
// ms, never during a batch exchange), offers the commands every grid or
// tree shares (move up and down in the stored order, export, footers,
// best fit, preview, copy, auto width), starts drags with the selected
// ids (TOVBaseTGViewDragObject), and keeps the view's appearance in a
// settings file or in the saved layouts.
//
// Subclasses (the task views, the resource list, the panels) set
// TrackFocus, FocusEventKind and FollowEventKind, and override StoreLayout
// and ApplyLayout when they take part in layouts. Main thread only.
#pragma once

#include "client/views/BaseViewCtrl.h"
#include "client/views/ViewCtrlHelpers.h"

#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace zel::client {

class TOVLayout;
class TOVLayoutManager;
class TOVLayoutControlHelper;

inline constexpr int32_t cmdMoveUp = 5, cmdMoveDown = 6, cmdGridAutoWidth = 8, cmdTreeAutoWidth = 9,
                         cmdGridPreview = 10, cmdTreePreview = 11, cmdExpandAll = 18,
                         cmdCollapseAll = 19, cmdAlwaysExpand = 20, cmdFooter = 25,
                         cmdGroupFooters = 26, cmdBestFit = 27, cmdCopyToClipboard = 28,
                         cmdExportExcel = 210, cmdExportHTML = 211;
inline constexpr int FocusTimerMs = 400;
inline constexpr int LayoutTimerMs = 400;
inline constexpr const char *ExportFileName = "zel_ov_export_view";

class TOVBaseTGViewCtrl;

// What a drag out of a grid or tree carries: the dragged ids and the
// controller it started from, under a MIME type private to this process.
class TOVBaseTGViewDragObject : public QMimeData {
public:
  static constexpr const char *MimeType = "application/x-zel-ov-view-drag";
  TOVBaseTGViewDragObject(std::vector<int32_t> IDs, TOVBaseTGViewCtrl *Source);
  const std::vector<int32_t> &IDs() const { return FIDs; }
  TOVBaseTGViewCtrl *SourceCtrl() const;
  // The drag object behind Data, nullptr for any other drag.
  static const TOVBaseTGViewDragObject *From(const QMimeData *Data);

private:
  std::vector<int32_t> FIDs;
  QPointer<QObject> FSource;
};

class TOVBaseTGViewCtrl : public TOVBaseViewCtrl {
public:
  TOVBaseTGViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                    TConnectionUI &UI, QObject *Owner = nullptr);
  ~TOVBaseTGViewCtrl() override;
  std::string ClassName() const override { return "TOVBaseTGViewCtrl"; }

  // --- binding: one view at a time; binding again unbinds and
  // disconnects the view bound before ---
  void SetGridView(widgets::TGridView *View);
  void SetTreeList(widgets::TTreeList *Tree);
  void SetScheduler(widgets::TScheduler *Scheduler);
  widgets::TScheduler *Scheduler() const { return FCalendar.View(); }
  TCalendarViewCtrlHelper &CalendarHelper() { return FCalendar; }
  widgets::TGridView *GridView() const { return FGrid.View(); }
  widgets::TTreeList *TreeList() const { return FTree.View(); }
  TGridViewCtrlHelper &GridHelper() { return FGrid; }
  TTreeViewCtrlHelper &TreeHelper() { return FTree; }
  // The calendar helper when a scheduler is bound, else the tree helper
  // when a tree is, else the grid helper when a grid is, else none.
  TBaseViewCtrlHelper *ActiveHelper();
  // Binds Action to command 8 with a grid, to command 9 with a tree.
  void SetAutoWidthAction(TCommandAction *Action);
  // The key of a tree node's record; -1 without a node or a tree.
  int64_t NodeID(const QModelIndex &Node) const;
  // The first node, in absolute order, of that key; invalid when none.
  QModelIndex FindNode(int64_t ID) const;
  // The tree column bound to FieldName (without regard to case), -1.
  int FindTreeColumn(const std::string &FieldName) const;
  // The node's value in that column; null when either is missing.
  protocol::TFieldValue GetNodeValue(const QModelIndex &Node, const std::string &FieldName) const;
  void SetRootID(int64_t ID) { FTree.SetRootID(ID); }
  int64_t GetRootID() const { return FTree.RootID(); }
  // 1 with a grid, 2 with a tree, else 0.
  uint8_t LayoutKind() const;

  // --- focus ---
  bool TrackFocus = false;
  TBusEventKind FocusEventKind{};
  TBusEventKind FollowEventKind{};
  bool StoreSettings = true;
  QTimer &FocusTimer() { return FFocusTimer; }
  QTimer &LayoutTimer() { return FLayoutTimer; }
  void FocusChanged();
  void FocusTimerTimer();

  // --- layouts ---
  void SetLayoutManager(TOVLayoutManager *Manager);
  TOVLayoutManager *LayoutManager() const { return FLayoutManager; }
  TOVLayoutControlHelper &LayoutControlHelper();
  void ApplyCurrentLayout();
  void RestartLayoutTimer();
  void LayoutTimerTimer();
  void StoreCurrentLayout();

  // --- virtual operations ---
  virtual void ViewAttached() {}
  // Inside an open batch: swaps the stored order of two records.
  virtual void SwapFollow(int32_t ID1, int32_t ID2);
  // Enter and Delete run commands 2 and 3 (then Handled is set); a tree's
  // Left and Right collapse and expand the focused node.
  virtual void ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled);
  virtual void ViewDblClick();
  virtual void CheckColumnClick(const std::string &ColumnName) { (void)ColumnName; }
  virtual void HyperlinkClick(const std::string &ColumnName, const std::string &Link) {
    (void)ColumnName;
    (void)Link;
  }
  // The drag's data (owned by the drag that takes it).
  virtual QMimeData *ViewStartDrag();
  virtual bool ViewDragOver(const QMimeData *Data) {
    (void)Data;
    return false;
  }
  virtual void ViewDragDrop(const QMimeData *Data) { (void)Data; }
  virtual void StoreLayout(TOVLayout &Layout) { (void)Layout; }
  virtual void ApplyLayout(TOVLayoutControlHelper &Helper, TOVLayout &Layout) {
    (void)Helper;
    (void)Layout;
  }
  // Whether a batch is being exchanged now (the focus timer waits).
  virtual bool IsExchanging() const;

  void ActionExportExcelExecute(TCommandAction &) { Export(true); }
  void ActionExportHTMLExecute(TCommandAction &) { Export(false); }
  void ActionExportUpdate(TCommandAction &A);
  void ActionMoveUpExecute(TCommandAction &) { Move(-1); }
  void ActionMoveDownExecute(TCommandAction &) { Move(1); }
  void ActionMoveUpUpdate(TCommandAction &A) { A.Enabled = CanMove(-1); }
  void ActionMoveDownUpdate(TCommandAction &A) { A.Enabled = CanMove(1); }

  // --- overrides ---
  TOVDataController *GetDataController() override;
  // With a scheduler: the custom field of the first selected event.
  protocol::TFieldValue GetFocusedValue(const std::string &FieldName) override;
  void BeginViewUpdate() override;
  void EndViewUpdate() override;
  void UserChanged(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text) override;
  void PageChanging(int32_t OldPage, int32_t NewPage) override;
  void SaveSettings(const std::string &FileName) override;
  void LoadSettings(const std::string &FileName) override;

private:
  void RegisterCommands();
  void Export(bool Excel);
  void Move(int Direction);
  bool CanMove(int Direction);
  void Unbind();

  TGridViewCtrlHelper FGrid;
  TTreeViewCtrlHelper FTree;
  TCalendarViewCtrlHelper FCalendar;
  QTimer FFocusTimer, FLayoutTimer;
  TOVLayoutManager *FLayoutManager = nullptr;
  std::unique_ptr<TOVLayoutControlHelper> FLayoutHelper;
  std::vector<QMetaObject::Connection> FViewConnections;
  QPointer<QObject> FKeyWatched; // the view may go first
  int64_t FLastTreeKey = -1;
  bool FInTreeFocus = false;
  bool eventFilter(QObject *Watched, QEvent *Event) override;
};

} // namespace zel::client
