// TZaroStack<T>: a growable stack with indexed access; TZaroNotifier<T>: a
// list of plain routines that all receive the same sender.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/list.h"

namespace vantrel {

namespace stack_detail {
[[noreturn]] void RaiseOutOfStackRange();
}

template <typename T>
class TZaroStack : public TZaroBaseClass {
 public:
  using TTArray = std::vector<T>;

  // How many slots the buffer gains when a push finds it full (a value of 0
  // counts as 1).
  uint16_t GrowSize = 1;

  // GrowSize is the low 16 bits of half the start length, at least 1.
  explicit TZaroStack(uint32_t StartBufLen = 0) {
    GrowSize = static_cast<uint16_t>((StartBufLen / 2) & 0xFFFF);
    if (GrowSize == 0) GrowSize = 1;
    Reset();
    Grow(static_cast<int32_t>(StartBufLen > INT32_MAX ? INT32_MAX : StartBufLen));
  }
  ~TZaroStack() override = default;

  int32_t Size() const { return FLen; }
  int32_t Cur() const { return FCur; }

  // Size += AGrowSize, never below the elements held (Cur + 1) nor below 0.
  virtual void Grow(int32_t AGrowSize) {
    int64_t n = static_cast<int64_t>(FLen) + AGrowSize;
    if (n < static_cast<int64_t>(FCur) + 1) n = static_cast<int64_t>(FCur) + 1;
    if (n < 0) n = 0;
    if (n > INT32_MAX) n = INT32_MAX;
    FArr.resize(static_cast<std::size_t>(n));
    FLen = static_cast<int32_t>(n);
  }

  // Index >= Size needs growth: raises "Out of stack range" unless
  // GrowIfNeeded (then grows once); a negative index always raises.
  virtual void CheckIndex(int32_t Index, bool GrowIfNeeded) {
    bool needs = Index >= FLen;
    if ((needs && !GrowIfNeeded) || Index < 0) stack_detail::RaiseOutOfStackRange();
    if (needs) Grow(GrowSize > 0 ? GrowSize : 1);
  }

  // Checked against Size, not against the element count.
  virtual T GetItem(int32_t Index) {
    CheckIndex(Index, false);
    return FArr[static_cast<std::size_t>(Index)];
  }
  virtual T GetCurItem() {
    CheckIndex(FCur, false);
    return FArr[static_cast<std::size_t>(FCur)];
  }
  virtual void SetCurItem(const T& Item) {
    CheckIndex(FCur, false);
    FArr[static_cast<std::size_t>(FCur)] = Item;
  }
  virtual int32_t GetCount() const { return FCur < 0 ? 0 : FCur + 1; }

  virtual void Reset() {
    TTArray().swap(FArr);
    FLen = 0;
    FCur = -1;
  }

  virtual T Pop() {
    T r = GetCurItem();
    --FCur;
    return r;
  }

  virtual int32_t Push(const T& Item) {
    int32_t n = FCur + 1;
    CheckIndex(n, true);
    FArr[static_cast<std::size_t>(n)] = Item;
    FCur = n;
    return n;
  }

  // The array becomes the buffer; its last element is the top.
  virtual void ImportFromArray(TTArray Arr) {
    if (Arr.size() > static_cast<std::size_t>(INT32_MAX)) stack_detail::RaiseOutOfStackRange();
    FArr = std::move(Arr);
    FLen = static_cast<int32_t>(FArr.size());
    FCur = FLen - 1;
  }
  virtual TTArray ExportToArray() const { return TTArray(FArr.begin(), FArr.begin() + GetCount()); }

 private:
  TTArray FArr;
  int32_t FLen = 0;
  int32_t FCur = -1;
};

template <typename T>
class TZaroNotifier : public TZaroBaseClass {
 public:
  using TNotifyProc = void (*)(T Sender);

  TZaroNotifier() : FNotifiers(nullptr, dupIgnore, false) {}
  ~TZaroNotifier() override = default;

  int32_t Count() const { return FNotifiers.Count(); }

  // A routine already present is not added again.
  virtual void AddProc(TNotifyProc Proc) { FNotifiers.Add(Proc); }
  virtual void DeleteProc(TNotifyProc Proc) { FNotifiers.DeleteItem(Proc); }

  // Calls every routine with Sender, the one added last first.  Works on the
  // routines present when it starts; one deleted meanwhile is skipped.
  virtual void Notify(T Sender) {
    std::vector<TNotifyProc> procs = FNotifiers.ExportToArray();
    for (std::size_t i = procs.size(); i-- > 0;) {
      TNotifyProc p = procs[i];
      if (p != nullptr && FNotifiers.ExistsItem(p)) p(Sender);
    }
  }

 private:
  TZaroList<TNotifyProc> FNotifiers;
};

}  // namespace vantrel
