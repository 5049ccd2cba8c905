// The chain variable store: named blocks of bytes a script hands to the
// script it chains to, and the run state that goes with a chain request.
// The store outlives the compiler that filled it: the host takes its records
// out of one compiler (SaveChainArray) and puts them into the next one
// (LoadChainArray); the value blocks move with them and are never copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vm/run_context.h"

namespace vantrel {

// Names are compared byte for byte, with case, over their first 50 bytes.
inline constexpr std::size_t kChainNameLength = 50;

// One record: the name (at most 50 bytes), the size of the value block and
// the block itself, allocated and freed by the store that holds the record.
struct ChainVar {
  std::string VarName;
  int32_t VarSize = 0;
  void* VarVal = nullptr;
};
using TChainArr = std::vector<ChainVar>;

class TChainStore {
 public:
  TChainStore() = default;
  TChainStore(const TChainStore&) = delete;
  TChainStore& operator=(const TChainStore&) = delete;
  ~TChainStore() { ChainClear(); }

  // Stores _Size bytes read from _Value under _Name.  _Value may point into
  // the block currently stored under that name.  A negative size stores an
  // empty value.
  void ChainSet(std::string_view _Name, int32_t _Size, const void* _Value);
  // Stores the bytes of _Value (its length is the size).
  void ChainSet(std::string_view _Name, std::string_view _Value);
  // The value block stored under _Name, or null.  It stays the store's and
  // is valid until the record is replaced by a value of another size,
  // released or cleared.
  void* ChainGet(std::string_view _Name) const;
  // A copy of the value stored under _Name; empty when there is none.
  std::string ChainGetString(std::string_view _Name) const;
  bool ChainVarExists(std::string_view _Name) const;
  // Removes the record and frees its block; nothing when there is none.
  void ChainRelease(std::string_view _Name);
  // Frees every block and empties the store.
  void ChainClear();
  // Takes over InArr's records (InArr is left empty).  Records the store
  // already holds are freed first, so nothing leaks.
  void LoadChainArray(TChainArr& InArr);
  // Hands the records over to InArr (the store is left empty).  Records
  // InArr already holds are freed first.
  void SaveChainArray(TChainArr& InArr);

  const TChainArr& Records() const { return FArr; }
  std::size_t Count() const { return FArr.size(); }

  // Frees the blocks of Arr's records and empties it (for a host that
  // holds an array it will not load into another compiler).
  static void FreeChainArray(TChainArr& Arr);

 private:
  const ChainVar* Find(std::string_view Key) const;

  TChainArr FArr;
};

// The run state a compiler carries for its host: the run flag of its run
// context, the name of the script to run next and the chain store.
class TRunState : public TChainStore {
 public:
  // The flag of Context starts as bUnknown: the host sets bTrue before
  // every run.
  explicit TRunState(TRunContext& Context);

  // ChainFileName := S and the run flag := bChain.
  void SetChainFilename(std::string_view S);
  const std::string& ChainFileName() const { return FChainFileName; }
  TInitBool DoContinue() const { return FContext.DOCONTINUE.load(std::memory_order_relaxed); }
  void SetDoContinue(TInitBool Value) { FContext.DOCONTINUE.store(Value, std::memory_order_relaxed); }

 private:
  TRunContext& FContext;
  std::string FChainFileName;
};

}  // namespace vantrel
