// The restore-on-exit guards of the table handler's operations: each puts
// back one piece of handler state when it goes, also while an exception
// passes.
#pragma once

#include "xbase/db_handler.h"

namespace vantrel::dbh {

// The read window: switched as asked, the former state back at the end.
class CacheState {
 public:
  explicit CacheState(XBO_dBHandler* H) : h_(H), was_(H->CacheRead) {}
  CacheState(XBO_dBHandler* H, bool On) : CacheState(H) { h_->XbSetDBFCache(On); }
  ~CacheState() {
    try {
      h_->XbSetDBFCache(was_);
    } catch (...) {
    }
  }
  bool Was() const { return was_; }
  CacheState(const CacheState&) = delete;
  CacheState& operator=(const CacheState&) = delete;

 private:
  XBO_dBHandler* h_;
  bool was_;
};

// The master tag detached (or replaced) and put back.
class MasterTag {
 public:
  explicit MasterTag(XBO_dBHandler* H, bool Detach = true)
      : h_(H), kept_(H->IndexMaster), name_(H->PrimaryTagName) {
    if (Detach) h_->IndexMaster = nullptr;
  }
  ~MasterTag() {
    h_->IndexMaster = kept_;
    h_->PrimaryTagName = name_;
  }
  XBobjIndexTag* Kept() const { return kept_; }
  MasterTag(const MasterTag&) = delete;
  MasterTag& operator=(const MasterTag&) = delete;

 private:
  XBO_dBHandler* h_;
  XBobjIndexTag* kept_;
  std::string name_;
};

// The table state switched and put back (to Back, or to the former state).
class TableState {
 public:
  TableState(XBO_dBHandler* H, DBFILESTATE Now) : h_(H), back_(H->DSTATE) { h_->DSTATE = Now; }
  TableState(XBO_dBHandler* H, DBFILESTATE Now, DBFILESTATE Back) : h_(H), back_(Back) { h_->DSTATE = Now; }
  ~TableState() { h_->DSTATE = back_; }
  TableState(const TableState&) = delete;
  TableState& operator=(const TableState&) = delete;

 private:
  XBO_dBHandler* h_;
  DBFILESTATE back_;
};

// CURRECORD lent to a scratch buffer, then the table's own buffer again.
class RecordPointer {
 public:
  RecordPointer(XBO_dBHandler* H, uint8_t* Buffer) : h_(H) { h_->CURRECORD = Buffer; }
  ~RecordPointer() { h_->CURRECORD = h_->CURRECHOLD; }
  RecordPointer(const RecordPointer&) = delete;
  RecordPointer& operator=(const RecordPointer&) = delete;

 private:
  XBO_dBHandler* h_;
};

// Every index file locked (XbLockIndexes), all released at the end.
class IndexLocks {
 public:
  // Locks only when When is set; Held() tells whether the locks were taken.
  IndexLocks(XBO_dBHandler* H, bool When) : h_(H) {
    if (When) held_ = h_->XbLockIndexes();
    active_ = When;
  }
  ~IndexLocks() {
    if (active_ && held_) {
      try {
        h_->XbUnLockIndexes();
      } catch (...) {
      }
    }
  }
  bool Held() const { return !active_ || held_; }
  IndexLocks(const IndexLocks&) = delete;
  IndexLocks& operator=(const IndexLocks&) = delete;

 private:
  XBO_dBHandler* h_;
  bool active_ = false;
  bool held_ = false;
};

// The master tag's file locked (when When is set) and released at the end.
class ActiveIndexLock {
 public:
  ActiveIndexLock(XBO_dBHandler* H, bool When) : h_(H), on_(When) {
    if (on_) h_->XbLockActiveIndex();
  }
  ~ActiveIndexLock() {
    if (!on_) return;
    try {
      h_->XbUnLockActiveIndex();
    } catch (...) {
    }
  }
  ActiveIndexLock(const ActiveIndexLock&) = delete;
  ActiveIndexLock& operator=(const ActiveIndexLock&) = delete;

 private:
  XBO_dBHandler* h_;
  bool on_;
};

// The remembered record read again at the end (or the first record when
// none was current).  Dismiss() keeps the position the operation reached.
class RecordBack {
 public:
  explicit RecordBack(XBO_dBHandler* H) : h_(H), rec_(H->RECNUMBER) {}
  RecordBack(XBO_dBHandler* H, int32_t Rec) : h_(H), rec_(Rec) {}
  ~RecordBack() {
    if (dismissed_) return;
    try {
      if (rec_ > 0 && rec_ <= h_->NUMRECS)
        h_->XbGetRec(rec_);
      else
        h_->XbGetRec(TOP_RECORD);
    } catch (...) {
    }
  }
  int32_t Rec() const { return rec_; }
  void Dismiss() { dismissed_ = true; }
  // Reads the record now, letting an error pass.
  void Restore() {
    dismissed_ = true;
    if (rec_ > 0 && rec_ <= h_->NUMRECS)
      h_->XbGetRec(rec_);
    else
      h_->XbGetRec(TOP_RECORD);
  }
  RecordBack(const RecordBack&) = delete;
  RecordBack& operator=(const RecordBack&) = delete;

 private:
  XBO_dBHandler* h_;
  int32_t rec_;
  bool dismissed_ = false;
};

}  // namespace vantrel::dbh
