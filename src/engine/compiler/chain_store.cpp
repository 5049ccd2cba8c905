/*
 * ChainSet keeps named byte blocks in a vector sorted by name, one record per name, each block
 * allocated with malloc and owned by the record that points to it. It finds the sorted position
 * and refills, replaces or inserts a record there, while the readers and ChainRelease scan for an
 * equal name. Whole sets of records pass between the store and a host's array by moving the
 * vector, so the receiving side frees its old blocks first and the giving side ends up empty.
 */
#include "engine/compiler/chain_store.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vantrel {

namespace {

// Names that share their first 50 bytes reach the same record: a 60-byte name is cut to 50 on
// storing and on lookup alike.
std::string_view ChainKey(std::string_view Name) { return Name.substr(0, kChainNameLength); }

// A block of Size bytes (at least one byte is allocated, so an empty value
// still has an address).
void* AllocBlock(int32_t Size) {
  void* p = std::malloc(Size > 0 ? static_cast<std::size_t>(Size) : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

const ChainVar* TChainStore::Find(std::string_view Key) const {
  for (const ChainVar& v : FArr)
    if (v.VarName == Key) return &v;
  return nullptr;
}

void TChainStore::ChainSet(std::string_view _Name, int32_t _Size, const void* _Value) {
  if (_Size < 0 || _Value == nullptr) _Size = 0;
  std::string_view key = ChainKey(_Name);
  std::size_t i = 0;
  while (i < FArr.size() && std::string_view(FArr[i].VarName) < key) ++i;
  ChainVar* rec;
  if (i < FArr.size() && FArr[i].VarName == key) {
    rec = &FArr[i];
    if (rec->VarSize != _Size) {
      // The new block is filled before the old one is freed: _Value may
      // point into the old block.
      void* block = AllocBlock(_Size);
      if (_Size > 0) std::memcpy(block, _Value, static_cast<std::size_t>(_Size));
      std::free(rec->VarVal);
      rec->VarVal = block;
      rec->VarSize = _Size;
      return;
    }
  } else {
    ChainVar fresh;
    fresh.VarName.assign(key);
    fresh.VarVal = AllocBlock(_Size);
    fresh.VarSize = _Size;
    try {
      rec = &*FArr.insert(FArr.begin() + static_cast<std::ptrdiff_t>(i), std::move(fresh));
    } catch (...) {
      // Moving a ChainVar only copies its raw pointer, so fresh still names the block and can free
      // it here.
      std::free(fresh.VarVal);
      throw;
    }
  }
  // Reached for a fresh record or for one whose size is unchanged. In the second case _Value may
  // overlap the block itself, which memmove allows and memcpy does not.
  if (_Size > 0) std::memmove(rec->VarVal, _Value, static_cast<std::size_t>(_Size));
}

void TChainStore::ChainSet(std::string_view _Name, std::string_view _Value) {
  ChainSet(_Name, static_cast<int32_t>(_Value.size()), _Value.data());
}

void* TChainStore::ChainGet(std::string_view _Name) const {
  const ChainVar* v = Find(ChainKey(_Name));
  return v ? v->VarVal : nullptr;
}

std::string TChainStore::ChainGetString(std::string_view _Name) const {
  const ChainVar* v = Find(ChainKey(_Name));
  if (v == nullptr || v->VarSize <= 0) return std::string();
  return std::string(static_cast<const char*>(v->VarVal), static_cast<std::size_t>(v->VarSize));
}

bool TChainStore::ChainVarExists(std::string_view _Name) const { return Find(ChainKey(_Name)) != nullptr; }

void TChainStore::ChainRelease(std::string_view _Name) {
  std::string_view key = ChainKey(_Name);
  for (auto it = FArr.begin(); it != FArr.end(); ++it) {
    if (it->VarName == key) {
      std::free(it->VarVal);
      FArr.erase(it);
      return;
    }
  }
}

void TChainStore::FreeChainArray(TChainArr& Arr) {
  for (ChainVar& v : Arr) std::free(v.VarVal);
  Arr.clear();
}

void TChainStore::ChainClear() { FreeChainArray(FArr); }

void TChainStore::LoadChainArray(TChainArr& InArr) {
  ChainClear();
  FArr = std::move(InArr);
  InArr.clear();
}

void TChainStore::SaveChainArray(TChainArr& InArr) {
  FreeChainArray(InArr);
  InArr = std::move(FArr);
  FArr.clear();
}

TRunState::TRunState(TRunContext& Context) : FContext(Context) { SetDoContinue(bUnknown); }

void TRunState::SetChainFilename(std::string_view S) {
  FChainFileName.assign(S);
  SetDoContinue(bChain);
}

}  // namespace vantrel
