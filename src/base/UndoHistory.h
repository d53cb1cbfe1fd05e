#pragma once

#include <QString>
#include <cstddef>
#include <deque>
#include <utility>

// The undo and redo history of a document whose whole state fits in a value: each entry holds
// the state before one change and the change's name ("Trace", "Add Point"). Undoing hands back
// the state before the change and keeps the state it replaces for a redo; a new change forgets
// what could be redone.
template <class TState>
class TUndoHistory {
 public:
  // Records a change made from before. Changes of one kind that follow each other (the
  // keystrokes typed into one field, repeated presses of one key) pass the same non-empty group
  // and make one entry, which undoes them together.
  void Record(const QString& name, TState before, const QString& group = QString()) {
    FRedo.clear();
    if (!group.isEmpty() && !FUndo.empty() && FUndo.back().Group == group) return;
    FUndo.push_back({name, group, std::move(before)});
    if (FUndo.size() > kMostEntries) FUndo.pop_front();
  }
  // Ends the current group, so that the next change of the same kind is an entry of its own.
  void CloseGroup() {
    if (!FUndo.empty()) FUndo.back().Group.clear();
  }

  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  QString UndoName() const { return FUndo.empty() ? QString() : FUndo.back().Name; }
  QString RedoName() const { return FRedo.empty() ? QString() : FRedo.back().Name; }

  // The state before the last change; current is kept for a redo. Only when CanUndo().
  TState Undo(TState current) {
    Entry entry = std::move(FUndo.back());
    FUndo.pop_back();
    FRedo.push_back({entry.Name, QString(), std::move(current)});
    return std::move(entry.State);
  }
  // The state the last undo replaced; current is kept for an undo. Only when CanRedo().
  TState Redo(TState current) {
    Entry entry = std::move(FRedo.back());
    FRedo.pop_back();
    FUndo.push_back({entry.Name, QString(), std::move(current)});
    return std::move(entry.State);
  }

  void Clear() {
    FUndo.clear();
    FRedo.clear();
  }

  // Older changes are forgotten past this many: a long session must not grow without bound.
  static constexpr size_t kMostEntries = 500;

 private:
  struct Entry {
    QString Name;
    QString Group;
    TState State;
  };
  std::deque<Entry> FUndo, FRedo;
};
