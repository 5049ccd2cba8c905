#include "engine/compiler/core_template.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>

#include "engine/base/engine_layout.h"
#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/core_routines.h"
#include "engine/compiler/syslib_table.h"
#include "engine/eval/eval_grid.h"
#include "engine/eval/eval_procs.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/overloads.h"
#include "engine/types/variables.h"
#include "engine/vm/opcodes.h"

namespace vantrel {

namespace {

std::atomic<const TCoreTemplate*> g_template{nullptr};

constexpr std::string_view kCoreFileName = "!addDelayedCore";

// The byte offset of the source file name in an instruction head.
constexpr uint32_t kHeadFileName = 12;
static_assert(kPositionedHeaderSize == kHeadFileName + 8);

void Impossible() { ZaroException("It's impossible!"); }

// The text with every routine's declarations and statements emptied (their
// line feeds kept, so every other token keeps its line and column).
std::string EmptiedText(std::string_view Text, std::span<const TCoreMethod> Methods) {
  std::string r;
  r.reserve(Text.size());
  uint32_t line = 1;
  std::size_t m = 0;
  for (std::size_t i = 0; i < Text.size();) {
    const std::size_t eol = Text.find('\n', i);
    const std::size_t end = eol == std::string_view::npos ? Text.size() : eol;
    while (m < Methods.size() && Methods[m].LastEmptyLine < line) ++m;
    const bool empty = m < Methods.size() && Methods[m].FirstEmptyLine <= line && line <= Methods[m].LastEmptyLine &&
                       line != Methods[m].BeginLine;
    if (!empty) r.append(Text.substr(i, end - i));
    if (eol == std::string_view::npos) break;
    r += '\n';
    i = eol + 1;
    ++line;
  }
  return r;
}

// The core routine nodes the delayed code gained from First on, numbered in
// order.
std::vector<TZaroTree_Method*> NumberCoreMethods(TZaroCompiler* C, int32_t First) {
  std::vector<TZaroTree_Method*> r;
  TZaroTree_DelayedStatementList* d = C->DelayedTree();
  for (int32_t i = First; i < d->Count(); ++i)
    if (auto* m = FastCast<TZaroTree_Method>(d->Statement(i)); m != nullptr && m->Method != nullptr) {
      m->CoreIndex = static_cast<int32_t>(r.size());
      r.push_back(m);
    }
  return r;
}

// The native of system library row Row.
void* RowNative(int32_t Row) {
  const std::span<const TSysRow> rows = SystemLibraryRows();
  if (Row < 0 || static_cast<std::size_t>(Row) >= rows.size()) return nullptr;
  const TSysRow& r = rows[static_cast<std::size_t>(Row)];
  return r.Func() != nullptr ? reinterpret_cast<void*>(r.Func()) : reinterpret_cast<void*>(r.Proc());
}

bool Holds(const TZaroGlobalVar* V, const void* Native) {
  void* held = nullptr;
  return V != nullptr && V->Ptr() != nullptr && V->VarType != nullptr && V->VarType->BaseType() == ltImportedMethod &&
         (std::memcpy(&held, V->Ptr(), sizeof held), held == Native);
}

// The variable a template's global entry names (see TCoreGlobal), or
// nil when the name's declarations do not single it out.  A library
// routine is the one variable of the name, or member of an overload set of
// the name (the script may have overloaded it since), that holds its row's
// native.
TZaroGlobalVar* ResolveGlobal(TZaroCompiler* C, std::string_view Name, int32_t Member, int32_t Row) {
  const void* native = Row >= 0 ? RowNative(Row) : nullptr;
  if (Row >= 0 && native == nullptr) return nullptr;
  TZaroGlobalVar* found = nullptr;
  auto take = [&found](TZaroGlobalVar* V) {
    if (found != nullptr && found != V) return false;  // more than one
    found = V;
    return true;
  };
  for (TZaroDeclaration* d : C->GlobalDeclarations->GetByName(Name, bFalse)) {
    auto* v = DeclAs<TZaroGlobalVar>(d);
    if (v == nullptr) continue;
    auto* set = DeclAs<TZaroType_OverloadedMethod>(v->VarType);
    if (native == nullptr) {
      if (Member >= 0 && (set == nullptr || Member >= set->MemberCount())) continue;
      if (!take(Member >= 0 ? set->Member(Member) : v)) return nullptr;
      continue;
    }
    if (Holds(v, native) && !take(v)) return nullptr;
    for (int32_t i = 0; set != nullptr && i < set->MemberCount(); ++i)
      if (Holds(set->Member(i), native) && !take(set->Member(i))) return nullptr;
  }
  return found;
}

// The variable of library row Row among the declarations registered so far
// (none is registered by looking), or nil.
TZaroGlobalVar* RegisteredRoutine(TZaroCompiler* C, std::string_view Name, int32_t Row) {
  const void* native = RowNative(Row);
  const std::string folded = ZaroCase(Name);
  const uint32_t hash = ZaroHash(folded);
  for (TZaroDeclaration* d : C->GlobalDeclarations->Collection()->Items()) {
    if (d == nullptr || d->NameHash() != hash) continue;
    auto* v = DeclAs<TZaroGlobalVar>(d);
    if (v == nullptr || ZaroCase(v->Name()) != folded) continue;
    if (Holds(v, native)) return v;
    if (auto* set = DeclAs<TZaroType_OverloadedMethod>(v->VarType))
      for (int32_t i = 0; i < set->MemberCount(); ++i)
        if (Holds(set->Member(i), native)) return set->Member(i);
  }
  return nullptr;
}

TZaroEvalProc ResolveEvalProc(const TCoreEvalProc& P) {
  switch (P.Special) {
    case 1: return &ZAROEVAL_ERROR;
    case 2: return &ZREADDR;
    case 3: return &ZREDEREF;
    default: break;
  }
  const std::span<const TEvalFamily> families = EvalFamilies();
  if (P.Family >= families.size() || P.Row >= families[P.Family].Count) Impossible();
  return families[P.Family].ProcAt(P.Row);
}

uint64_t Bits(const void* P) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(P)); }

uint64_t FileNameBits(const TDocPos& P) {
  uint64_t bits;
  static_assert(sizeof(P.FileName) == sizeof bits);
  std::memcpy(&bits, static_cast<const void*>(&P.FileName), sizeof bits);
  return bits;
}

// ---------------------------------------------------------------------------
// A compile that uses the template.

class TReplayState final : public TCoreState {
 public:
  TReplayState(TZaroCompiler* AC, const TCoreTemplate& AT)
      : C(AC),
        T(AT),
        Globals(AT.Globals.size(), nullptr),
        StandIns(AT.Globals.size(), nullptr),
        Sites(AT.Globals.size()),
        Pool(AT.Pool.size(), nullptr),
        Fresh(AT.Fresh.size(), nullptr) {}

  TZaroCompiler* C;
  const TCoreTemplate& T;
  std::vector<TZaroGlobalVar*> Routines;
  std::vector<TZaroGlobalVar*> Globals;
  // A library routine the script has not named is not registered for the
  // code's sake: the code holds a stand-in of its variable (its native,
  // all that a call reads), and the variable itself once its row registers
  // (if ever), as the text's code would.  Sites: where the code holds a
  // stand-in.
  std::vector<TZaroGlobalVar*> StandIns;
  std::vector<std::vector<int32_t>> Sites;
  std::vector<TZaroGlobalVar*> Pool;
  std::vector<TZaroGlobalVar*> Fresh;
  uint64_t FileName = 0;

  bool Emit(TZaroTree_Method* Node, int32_t& Offset) override {
    TZaroCodeEmitter* e = C->Emitter();
    const auto k = static_cast<std::size_t>(Node->CoreIndex);
    if (k >= T.Methods.size() || (Offset >= 0 && Offset != e->CodeLen())) Impossible();
    const TCoreMethod& m = T.Methods[k];
    const int32_t start = e->AppendCode(T.Code.subspan(m.Code, m.Length));
    for (const TCoreRelocation& r : T.Relocations.subspan(m.Relocations, m.RelocationCount)) {
      uint8_t* at = e->CodeAt(start) + r.At;
      if (r.Kind == EZaroCoreRef::CodePos) {
        TCodePos pos;
        std::memcpy(&pos, at, sizeof pos);
        pos = static_cast<TCodePos>(pos + static_cast<TCodePos>(start));
        std::memcpy(at, &pos, sizeof pos);
        continue;
      }
      const uint64_t v = Value(r, start + static_cast<int32_t>(r.At));
      std::memcpy(at, &v, sizeof v);
    }
    if (Node->Method != nullptr && Node->Method->Ptr() != nullptr) {
      auto* slot = static_cast<TCodePos*>(Node->Method->Ptr());
      *slot = static_cast<TCodePos>(start + static_cast<int32_t>(m.Entry));
      e->addCodePointer(slot);
    }
    Offset = e->CodeLen();
    return true;
  }

  void Emitted(TZaroTree_Method*, int32_t) override {}

  // The compile decided for the template as the script's tokens had no
  // override; a text that came another way (a host's own tokenizer) may
  // still have one.  The text's code would call the new body, which the
  // copied instructions cannot: refused rather than compiled wrong.
  void Overriding(const TZaroGlobalVar* Parent) override {
    for (std::size_t i = 0; i < Globals.size(); ++i)
      if (Globals[i] != nullptr && Globals[i] == Parent)
        ZaroExceptionFmt("The core routines cannot call \"%s\" as it was changed", {std::string(T.Text(T.Globals[i].Name))});
  }

  // The library's routines the code refers to are the variables their rows'
  // registration made, whatever the script did with them since (as the
  // text's code refers to them).
  void RowRegistered(int32_t Row, TZaroGlobalVar* Var) override {
    for (std::size_t i = 0; i < T.Globals.size(); ++i) {
      if (T.Globals[i].Row != Row || Var == nullptr) continue;
      Globals[i] = Var;
      if (StandIns[i] == nullptr) continue;
      TZaroCodeEmitter* e = C->Emitter();
      const uint64_t was = Bits(StandIns[i]->Ptr());
      const uint64_t now = Bits(Var->Ptr());
      for (int32_t site : Sites[i]) {
        uint64_t held;
        if (site < 0 || site + static_cast<int32_t>(sizeof held) > e->CodeLen()) Impossible();
        std::memcpy(&held, e->CodeAt(site), sizeof held);
        if (held != was) Impossible();  // code before it moved: never
        std::memcpy(e->CodeAt(site), &now, sizeof now);
      }
      Sites[i].clear();
    }
  }

 private:
  // The address relocation R writes at code offset Site.
  uint64_t Value(const TCoreRelocation& R, int32_t Site) {
    const std::size_t i = R.Index;
    switch (R.Kind) {
      case EZaroCoreRef::Pool: {
        if (i >= Pool.size()) Impossible();
        if (Pool[i] == nullptr) {
          const TCorePoolConst& p = T.Pool[i];
          Pool[i] = C->GetCachedConstant(T.Text(p.Text), p.Type);
        }
        return Bits(Pool[i]->Ptr());
      }
      case EZaroCoreRef::Fresh: {
        if (i >= Fresh.size()) Impossible();
        if (Fresh[i] == nullptr) {
          const TCoreFreshConst& f = T.Fresh[i];
          TZaroType* type = C->GetBaseType(f.Type);
          const std::string_view bytes = T.Text(f.Bytes);
          if (type == nullptr || type->GetSize() != static_cast<int64_t>(bytes.size())) Impossible();
          std::unique_ptr<TZaroGlobalVar> v(type->NewGlobalVarP(nullptr, "", nullptr));
          std::memcpy(v->Ptr(), bytes.data(), bytes.size());
          C->AddManagedVar(v.get(), false);
          Fresh[i] = v.release();
        }
        return Bits(Fresh[i]->Ptr());
      }
      case EZaroCoreRef::Global: {
        if (i >= Globals.size()) Impossible();
        const TCoreGlobal& g = T.Globals[i];
        if (Globals[i] != nullptr) {
          // Overridden (made a script routine) by a way the check of the
          // script's text did not see: the text's code would call the
          // override.
          if (Globals[i]->VarType == nullptr || Globals[i]->VarType->BaseType() != g.Base)
            ZaroExceptionFmt("The core routines cannot call \"%s\" as it was changed", {std::string(T.Text(g.Name))});
          return Bits(Globals[i]->Ptr());
        }
        void* native = RowNative(g.Row);
        if (native == nullptr) Impossible();
        if (StandIns[i] == nullptr) {
          std::unique_ptr<TZaroGlobalVar> v(C->GetBaseType(ltPointer)->NewGlobalVarP(nullptr, "", nullptr));
          std::memcpy(v->Ptr(), &native, sizeof native);
          C->AddManagedVar(v.get(), false);
          StandIns[i] = v.release();
        }
        Sites[i].push_back(Site);
        return Bits(StandIns[i]->Ptr());
      }
      case EZaroCoreRef::Routine:
        if (i >= Routines.size()) Impossible();
        return Bits(Routines[i]->Ptr());
      case EZaroCoreRef::EvalProc:
        if (i >= T.EvalProcs.size()) Impossible();
        return Bits(reinterpret_cast<const void*>(ResolveEvalProc(T.EvalProcs[i])));
      case EZaroCoreRef::FileName:
        return FileName;
      case EZaroCoreRef::CodePos:
        break;
    }
    Impossible();
    return 0;
  }
};

// ---------------------------------------------------------------------------
// A compile that makes the template: the text, and notes of what it did.

class TCaptureState final : public TCoreState {
 public:
  explicit TCaptureState(TZaroCompiler* AC) : C(AC) {}

  struct TRoutine {
    TZaroGlobalVar* Method = nullptr;
    int32_t Start = -1;
    int32_t End = -1;
  };

  TZaroCompiler* C;
  std::vector<TRoutine> Routines;
  uint64_t FileName = 0;
  bool Queued = false;

  bool KeptAcrossCompiles() const override { return true; }
  // The emitter as a routine's code began.
  int32_t StackPos = 0, MaxStack = 0, CodePointers = 0, GlobalCount = 0;

  void Queue() {
    const int32_t first = C->DelayedTree()->Count();
    C->AddDelayedCode(DelayedCoreText(), std::string(kCoreFileName), true, true);
    for (TZaroTree_Method* m : NumberCoreMethods(C, first)) {
      Routines.push_back(TRoutine{m->Method});
      FileName = FileNameBits(m->GetDocPos());
    }
    Queued = true;
  }

  bool Emit(TZaroTree_Method*, int32_t&) override {
    TZaroCodeEmitter* e = C->Emitter();
    StackPos = e->StackPos();
    MaxStack = e->MaxStack();
    CodePointers = e->CodePointerCount();
    GlobalCount = C->GlobalDeclarations->GetCount();
    return false;
  }

  void Emitted(TZaroTree_Method* Node, int32_t Start) override {
    TZaroCodeEmitter* e = C->Emitter();
    const auto k = static_cast<std::size_t>(Node->CoreIndex);
    if (k >= Routines.size() || Routines[k].Method != Node->Method)
      ZaroException("The core routines were emitted out of order");
    // What the template cannot repeat: the operand stack left changed, a
    // code pointer beyond the routine's own, a declaration registered.
    if (e->StackPos() != StackPos || e->MaxStack() != MaxStack)
      ZaroException("A core routine changed the operand stack");
    if (e->CodePointerCount() != CodePointers + 1) ZaroException("A core routine registered a code pointer");
    if (C->GlobalDeclarations->GetCount() != GlobalCount)
      ZaroException("A core routine's code registered a declaration");
    Routines[k].Start = Start;
    Routines[k].End = e->CodeLen();
  }
};

// Writes the template's C++ source from a finished capture.
class TTemplateWriter {
 public:
  TTemplateWriter(TZaroCompiler* AC, TCaptureState& AS) : C(AC), S(AS) {}

  std::string Write(const std::string& Symbol) {
    for (const TCaptureState::TRoutine& r : S.Routines)
      if (r.Start < 0 || r.End < r.Start) ZaroException("A core routine was not emitted");
    C->ForEachCachedConstant([&](EZaroBaseType Type, std::string_view Text, TZaroGlobalVar* V) {
      PoolOf.emplace(Bits(V->Ptr()), std::make_pair(Type, std::string(Text)));
    });
    for (std::size_t k = 0; k < S.Routines.size(); ++k) RoutineOf.emplace(Bits(S.Routines[k].Method->Ptr()), k);
    for (TZaroDeclaration* d : C->GlobalDeclarations->Collection()->Items()) {
      auto* v = DeclAs<TZaroGlobalVar>(d);
      if (v == nullptr) continue;
      GlobalOf.emplace(Bits(v->Ptr()), std::make_pair(v, -1));
      if (auto* set = DeclAs<TZaroType_OverloadedMethod>(v->VarType))
        for (int32_t i = 0; i < set->MemberCount(); ++i)
          GlobalOf.emplace(Bits(set->Member(i)->Ptr()), std::make_pair(v, i));
    }
    for (TZaroDeclaration* d : C->ManagedDeclarations->Collection()->Items())
      if (auto* v = DeclAs<TZaroGlobalVar>(d)) ManagedOf.emplace(Bits(v->Ptr()), v);

    const auto* code = static_cast<const uint8_t*>(C->Emitter()->Code());
    std::vector<uint8_t> bytes;
    std::vector<TCoreRelocation> relocations;
    std::vector<TCoreMethod> methods;
    const std::string text = DelayedCoreText();
    const std::vector<TLines> bodies = RoutineLines(text);
    if (bodies.size() != S.Routines.size()) ZaroException("The core text's routines were not found");
    for (std::size_t k = 0; k < S.Routines.size(); ++k) {
      const TCaptureState::TRoutine& r = S.Routines[k];
      TCoreMethod m{};
      m.Code = static_cast<uint32_t>(bytes.size());
      m.Length = static_cast<uint32_t>(r.End - r.Start);
      TCodePos entry;
      std::memcpy(&entry, r.Method->Ptr(), sizeof entry);
      if (static_cast<int64_t>(entry) < r.Start || static_cast<int64_t>(entry) >= r.End)
        ZaroException("A core routine's entry lies outside its code");
      m.Entry = static_cast<uint32_t>(static_cast<int64_t>(entry) - r.Start);
      m.Relocations = static_cast<uint32_t>(relocations.size());
      m.FirstEmptyLine = bodies[k].First;
      m.BeginLine = bodies[k].Begin;
      m.LastEmptyLine = bodies[k].Last;
      std::vector<uint8_t> own(code + r.Start, code + r.End);
      const bool positions = EngineKeepsPositions();
      const int32_t head = static_cast<int32_t>(InstructionHeaderSize());
      for (int32_t at = 0; at < static_cast<int32_t>(own.size());) {
        uint32_t op = 0;
        std::memcpy(&op, own.data() + at, sizeof op);
        if (op >= kOpcodeCount) ZaroException("Bad opcode in a core routine");
        const TOpcodeInfo& info = OpcodeInfo(static_cast<opCode>(op));
        const auto length = static_cast<int32_t>(EngineInstructionLength(static_cast<opCode>(op)));
        if (at + length > static_cast<int32_t>(own.size()))
          ZaroException("A core routine's last instruction is cut");
        if (positions) {
          uint64_t name;
          std::memcpy(&name, own.data() + at + kHeadFileName, sizeof name);
          if (name != S.FileName) ZaroException("A core instruction names another source file");
          relocations.push_back({static_cast<uint32_t>(at) + kHeadFileName, EZaroCoreRef::FileName, 0});
          std::memset(own.data() + at + kHeadFileName, 0, sizeof name);
        }
        for (uint8_t i = 0; i < info.record->count; ++i) {
          const TOperandField& f = info.record->fields[i];
          uint8_t* p = own.data() + at + head + f.offset;
          const auto fieldAt = static_cast<uint32_t>(at + head + f.offset);
          if (f.kind == TOperandFieldKind::kCodePos) {
            TCodePos pos;
            if (f.width != sizeof pos) ZaroException("Unexpected code position width");
            std::memcpy(&pos, p, sizeof pos);
            if (static_cast<int64_t>(pos) < r.Start || static_cast<int64_t>(pos) > r.End)
              ZaroException("A core routine refers to code outside itself");
            pos = static_cast<TCodePos>(static_cast<int64_t>(pos) - r.Start);
            std::memcpy(p, &pos, sizeof pos);
            relocations.push_back({fieldAt, EZaroCoreRef::CodePos, 0});
            continue;
          }
          if (f.kind != TOperandFieldKind::kPointer && f.kind != TOperandFieldKind::kEvalProc) continue;
          if (f.width != 8) ZaroException("Unexpected address width");
          uint64_t v;
          std::memcpy(&v, p, sizeof v);
          if (v == 0) continue;
          const std::pair<EZaroCoreRef, uint16_t> ref =
              f.kind == TOperandFieldKind::kEvalProc ? EvalProcRef(v) : PointerRef(v);
          relocations.push_back({fieldAt, ref.first, ref.second});
          std::memset(p, 0, sizeof v);
        }
        at += length;
      }
      m.RelocationCount = static_cast<uint32_t>(relocations.size()) - m.Relocations;
      bytes.insert(bytes.end(), own.begin(), own.end());
      methods.push_back(m);
    }
    return Source(Symbol, bytes, relocations, methods);
  }

 private:
  struct TLines {
    uint32_t First, Begin, Last;
  };
  // Each routine's lines after its header up to its "end;": a header is a
  // line that starts with "function " or "procedure ", its body the next
  // "begin" and "end;" that stand alone on a line in the first column.
  static std::vector<TLines> RoutineLines(const std::string& Text) {
    std::vector<TLines> r;
    uint32_t line = 1, header = 0, begin = 0;
    for (std::size_t i = 0; i <= Text.size();) {
      std::size_t eol = Text.find('\n', i);
      if (eol == std::string::npos) eol = Text.size();
      const std::string_view l(Text.data() + i, eol - i);
      if (l.starts_with("function ") || l.starts_with("procedure ")) {
        if (header != 0) ZaroException("A core routine without a body");
        header = line;
      } else if (l == "begin" && header != 0 && begin == 0) {
        begin = line;
      } else if (l == "end;" && begin != 0) {
        r.push_back({header + 1, begin, line - 1});
        header = begin = 0;
      }
      if (eol == Text.size()) break;
      i = eol + 1;
      ++line;
    }
    if (header != 0) ZaroException("A core routine without a body");
    return r;
  }

  std::pair<EZaroCoreRef, uint16_t> EvalProcRef(uint64_t V) {
    auto p = reinterpret_cast<TZaroEvalProc>(static_cast<uintptr_t>(V));
    TCoreEvalProc e{};
    if (p == &ZAROEVAL_ERROR) {
      e.Special = 1;
    } else if (p == &ZREADDR) {
      e.Special = 2;
    } else if (p == &ZREDEREF) {
      e.Special = 3;
    } else {
      const TEvalProcInfo* info = EvalProcInfo(p);
      const std::span<const TEvalFamily> families = EvalFamilies();
      bool found = false;
      for (std::size_t f = 0; f < families.size() && info != nullptr; ++f)
        if (families[f].Holds(info)) {
          e.Family = static_cast<uint16_t>(f);
          e.Row = static_cast<uint32_t>(info - families[f].Procs);
          found = families[f].ProcAt(e.Row) == p;
          break;
        }
      if (!found) ZaroException("A core routine calls an unknown operator procedure");
    }
    for (std::size_t i = 0; i < Evals.size(); ++i)
      if (Evals[i].Special == e.Special && Evals[i].Family == e.Family && Evals[i].Row == e.Row)
        return {EZaroCoreRef::EvalProc, static_cast<uint16_t>(i)};
    Evals.push_back(e);
    return {EZaroCoreRef::EvalProc, static_cast<uint16_t>(Evals.size() - 1)};
  }

  std::pair<EZaroCoreRef, uint16_t> PointerRef(uint64_t V) {
    if (auto it = RoutineOf.find(V); it != RoutineOf.end())
      return {EZaroCoreRef::Routine, static_cast<uint16_t>(it->second)};
    if (auto it = PoolOf.find(V); it != PoolOf.end()) {
      for (std::size_t i = 0; i < PoolList.size(); ++i)
        if (PoolList[i] == it->second) return {EZaroCoreRef::Pool, static_cast<uint16_t>(i)};
      PoolList.push_back(it->second);
      return {EZaroCoreRef::Pool, static_cast<uint16_t>(PoolList.size() - 1)};
    }
    if (auto it = GlobalOf.find(V); it != GlobalOf.end()) {
      const std::string name = it->second.first->Name();
      const int32_t member = it->second.second;
      const TZaroGlobalVar* target = member < 0 ? it->second.first
                                                : DeclAs<TZaroType_OverloadedMethod>(it->second.first->VarType)->Member(member);
      const int32_t row = RowOf(target, name);
      // The look-up a compile repeats must find this variable again.
      TZaroGlobalVar* again = ResolveGlobal(C, name, member, row);
      if (again == nullptr || Bits(again->Ptr()) != V)
        ZaroException("A core routine refers to \"" + name + "\", which its name does not find again");
      for (std::size_t i = 0; i < GlobalList.size(); ++i)
        if (GlobalList[i].Name == name && GlobalList[i].Member == member && GlobalList[i].Row == row)
          return {EZaroCoreRef::Global, static_cast<uint16_t>(i)};
      GlobalList.push_back({name, member, row, target->VarType != nullptr ? target->VarType->BaseType() : ltUnknown});
      return {EZaroCoreRef::Global, static_cast<uint16_t>(GlobalList.size() - 1)};
    }
    if (auto it = FreshIndex.find(V); it != FreshIndex.end()) return {EZaroCoreRef::Fresh, it->second};
    if (auto it = ManagedOf.find(V); it != ManagedOf.end()) {
      TZaroGlobalVar* v = it->second;
      TZaroType* t = v->VarType;
      if (t == nullptr) ZaroException("A core routine's constant has no type");
      TZaroType* base = C->GetBaseType(t->BaseType());
      const int64_t size = t->GetSize();
      if (base == nullptr || size <= 0 || base->GetSize() != size)
        ZaroException("A core routine's constant is of a type a compile cannot make again");
      std::string value(static_cast<const char*>(v->Ptr()), static_cast<std::size_t>(size));
      // A value the type finalises (a string, a dynamic array) must be empty.
      if (base->GetFinalization() && value.find_first_not_of('\0') != std::string::npos)
        ZaroException("A core routine's constant holds managed data");
      if (t->BaseType() == ltPointer && value.find_first_not_of('\0') != std::string::npos)
        ZaroException("A core routine's constant holds an address");
      FreshList.emplace_back(t->BaseType(), std::move(value));
      const auto index = static_cast<uint16_t>(FreshList.size() - 1);
      FreshIndex.emplace(V, index);
      return {EZaroCoreRef::Fresh, index};
    }
    ZaroException("A core routine refers to an address the template cannot name");
    return {};
  }

  // The C++ source.
  std::string Source(const std::string& Symbol, const std::vector<uint8_t>& Bytes,
                     const std::vector<TCoreRelocation>& Relocations,
                     const std::vector<TCoreMethod>& Methods) {
    std::string strings;
    auto text = [&strings](std::string_view T) {
      const std::size_t at = strings.find(T);
      if (!T.empty() && at != std::string::npos)
        return "{" + std::to_string(at) + ", " + std::to_string(T.size()) + "}";
      strings.append(T);
      return "{" + std::to_string(strings.size() - T.size()) + ", " + std::to_string(T.size()) + "}";
    };
    std::string r;
    r += "// Made by core_template_gen from the core routines' text: do not edit.\n";
    r += "#include \"engine/compiler/core_template.h\"\n\nnamespace vantrel {\nnamespace {\n\n";
    r += "alignas(64) const uint8_t kCode[] = {";
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
      if (i % 24 == 0) r += "\n   ";
      r += " " + std::to_string(Bytes[i]) + ",";
    }
    r += "\n};\n\nconst TCoreRelocation kRelocations[] = {";
    for (std::size_t i = 0; i < Relocations.size(); ++i) {
      if (i % 4 == 0) r += "\n   ";
      r += " {" + std::to_string(Relocations[i].At) + ", EZaroCoreRef(" +
           std::to_string(static_cast<int>(Relocations[i].Kind)) + "), " + std::to_string(Relocations[i].Index) + "},";
    }
    r += "\n};\n\nconst TCoreMethod kMethods[] = {\n";
    for (const TCoreMethod& m : Methods)
      r += "    {" + std::to_string(m.Code) + ", " + std::to_string(m.Length) + ", " + std::to_string(m.Entry) + ", " +
           std::to_string(m.Relocations) + ", " + std::to_string(m.RelocationCount) + ", " +
           std::to_string(m.FirstEmptyLine) + ", " + std::to_string(m.BeginLine) + ", " + std::to_string(m.LastEmptyLine) +
           "},\n";
    r += "};\n\nconst TCorePoolConst kPool[] = {\n";
    for (const auto& [type, t] : PoolList)
      r += "    {EZaroBaseType(" + std::to_string(static_cast<int>(type)) + "), " + text(t) + "},\n";
    r += "};\n\nconst TCoreFreshConst kFresh[] = {\n";
    for (const auto& [type, value] : FreshList)
      r += "    {EZaroBaseType(" + std::to_string(static_cast<int>(type)) + "), " + text(value) + "},\n";
    r += "};\n\nconst TCoreGlobal kGlobals[] = {\n";
    for (const TGlobal& g : GlobalList)
      r += "    {" + text(g.Name) + ", " + std::to_string(g.Member) + ", " + std::to_string(g.Row) + ", EZaroBaseType(" +
           std::to_string(static_cast<int>(g.Base)) + ")},\n";
    r += "};\n\nconst TCoreEvalProc kEvalProcs[] = {\n";
    for (const TCoreEvalProc& e : Evals)
      r += "    {" + std::to_string(e.Family) + ", " + std::to_string(e.Special) + ", " + std::to_string(e.Row) + "},\n";
    r += "};\n\nconst char kStrings[] = \"";
    for (unsigned char ch : strings) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", ch);
      r += buf;
    }
    r += "\";\n\n}  // namespace\n\n";
    r += "extern const TCoreTemplate " + Symbol + ";\n";
    r += "const TCoreTemplate " + Symbol + " = {\n";
    r += "    " + std::to_string(C->Options.Bits) + "u,\n";
    r += std::string("    ") + (EngineKeepsPositions() ? "true" : "false") + ",\n";
    r += "    kCode, kMethods, kRelocations, kPool, kFresh, kGlobals, kEvalProcs,\n";
    r += "    std::string_view(kStrings, sizeof kStrings - 1),\n};\n\n}  // namespace vantrel\n";
    return r;
  }

  TZaroCompiler* C;
  TCaptureState& S;
  std::unordered_map<uint64_t, std::pair<EZaroBaseType, std::string>> PoolOf;
  std::unordered_map<uint64_t, std::size_t> RoutineOf;
  std::unordered_map<uint64_t, std::pair<TZaroGlobalVar*, int32_t>> GlobalOf;
  std::unordered_map<uint64_t, TZaroGlobalVar*> ManagedOf;
  std::unordered_map<uint64_t, uint16_t> FreshIndex;
  std::vector<std::pair<EZaroBaseType, std::string>> PoolList;
  std::vector<std::pair<EZaroBaseType, std::string>> FreshList;
  struct TGlobal {
    std::string Name;
    int32_t Member, Row;
    EZaroBaseType Base;
  };
  std::vector<TGlobal> GlobalList;

  // The row of the system library's routines named Name whose native V
  // holds, or -1 (not a routine the library registers under that name).
  static int32_t RowOf(const TZaroGlobalVar* V, const std::string& Name) {
    const TSysRoutineIndex& index = SysRoutineIndex();
    const std::string folded = ZaroCase(Name);
    const int32_t g = index.Find(folded, ZaroHash(folded));
    if (g < 0) return -1;
    for (uint16_t r : index.Group(static_cast<std::size_t>(g)).Rows)
      if (Holds(V, RowNative(r))) return r;
    return -1;
  }
  std::vector<TCoreEvalProc> Evals;
};

}  // namespace

namespace {

char LowerAscii(char A) { return static_cast<char>(std::tolower(static_cast<unsigned char>(A))); }

// An include directive's argument that names a file (not the "i" switch of
// another dialect, not the time or date literal).
bool IncludesAFile(std::string_view Directive, std::string_view Argument) {
  if (Directive == "i" && (Argument == "on" || Argument == "+" || Argument == "off" || Argument == "-")) return false;
  std::string a;
  for (char c : Argument)
    if (c != ' ') a += LowerAscii(c);
  return a != "%time%" && a != "%date%";
}

// Whether the text holds, anywhere, the word "override" or a "$" followed by
// the name of a directive that brings in text (i, include, include_once,
// macro).  Cheap (memchr and one Boyer-Moore-Horspool search): most scripts
// hold neither and are decided here.
bool TextMentionsOverride(const std::string& Text) {
  const char* end = Text.data() + Text.size();
  for (const char* p = Text.data();;) {
    p = static_cast<const char*>(std::memchr(p, '$', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    const char* q = ++p;
    std::string name;
    while (q < end && name.size() < 13 && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) name += LowerAscii(*q++);
    if (name == "i" || name == "include" || name == "include_once" || name == "macro") return true;
  }
  constexpr std::string_view kWord = "override";
  const std::boyer_moore_horspool_searcher search(
      kWord.begin(), kWord.end(), [](char A) { return std::hash<char>()(LowerAscii(A)); },
      [](char A, char B) { return LowerAscii(A) == LowerAscii(B); });
  return std::search(Text.begin(), Text.end(), search) != Text.end();
}

// Whether the script, read as the parser reads it, may change what the core
// routines' calls mean: it has the directive `override`, or brings in text
// that cannot be read before the compile (an included file, a macro's
// value).  Words in comments and string literals do not count.  Every
// token counts, also one in a branch that conditional compilation leaves
// out.  The scan is made with loose syntax off, so that no text the compile
// could read as tokens is taken as a string here.  A text the tokenizer
// refuses counts too (the compile then reports it anyway).
bool TokensMayOverride(const std::string& Text) {
  TZaroTokenizerString t(Text);
  t.SetOptions(ECompilerOptionsSet{});
  bool brings = false;
  t.OnHandleDirective = [&brings](TZaroTokenizerBase*, const std::string& Directive, const std::string& Argument) {
    std::string d;
    for (char c : Directive) d += LowerAscii(c);
    if (((d == "i" || d == "include" || d == "include_once") && IncludesAFile(d, Argument)) || d == "macro")
      brings = true;
    return true;  // every directive is accepted: nothing is done here
  };
  try {
    for (EParserToken k = t.Next(); k != tk_NULL && !brings; k = t.Next())
      if (k == tk_kw_Override) return true;
  } catch (const Exception&) {
    return true;
  }
  return brings;
}

// Whether the template cannot stand for the core routines' text in C's
// compile (decided before the script is parsed, since the core routines
// are parsed first).
bool ScriptMayOverride(TZaroCompiler* C) {
  auto* t = dynamic_cast<TZaroTokenizerString*>(C->GetTokenizer());
  if (t == nullptr) return true;
  const std::string& text = t->Doc();
  return TextMentionsOverride(text) && TokensMayOverride(text);
}

}  // namespace

void SetCoreTemplate(const TCoreTemplate* ATemplate) { g_template.store(ATemplate, std::memory_order_release); }

const TCoreTemplate* CoreTemplate() { return g_template.load(std::memory_order_acquire); }

uint64_t CoreArraySetLengthPos(TZaroCompiler* C) {
  const TZaroDeclArray ds =
      C->GlobalDeclarations->GetByClassAndName("_ArraySetLength", TZaroGlobalVar::ClassType(), bTrue, false);
  if (ds.size() != 1) return 0;
  const auto* v = static_cast<const TZaroGlobalVar*>(ds.front());
  if (v->GetBaseType() != ltScriptMethod || v->Ptr() == nullptr || v->GetDocPos().FileName.view() != kCoreFileName)
    return 0;
  // The library routines it calls for its memory are the library's own: a
  // script routine of one of their names (an override runs for every call
  // of the name) leaves the routine to run as written.  A script's routine
  // is declared by now: the library's rows the names would register on a
  // search are not needed to tell.
  for (std::string_view name : {"AllocMem", "ReallocMem", "FillMem"}) {
    for (const TZaroDeclaration* d : C->GlobalDeclarations->GetPresentByClassAndName(name, TZaroGlobalVar::ClassType()))
      if (static_cast<const TZaroGlobalVar*>(d)->GetBaseType() == ltScriptMethod) return 0;
  }
  return VmLoad<uint64_t>(v->Ptr());
}

void AddCoreRoutines(TZaroCompiler* C) {
  if (auto* capture = dynamic_cast<TCaptureState*>(C->CoreState.get()); capture != nullptr && !capture->Queued) {
    capture->Queue();
    return;
  }
  const TCoreTemplate* t = CoreTemplate();
  if (t == nullptr || t->InstructionPositions != EngineKeepsPositions() || t->Options != C->Options.Bits ||
      ScriptMayOverride(C)) {
    C->CoreState.reset();
    C->AddDelayedCode(DelayedCoreText(), std::string(kCoreFileName), true, true);
    return;
  }
  auto state = std::make_unique<TReplayState>(C, *t);
  const int32_t first = C->DelayedTree()->Count();
  C->AddDelayedCode(EmptiedText(DelayedCoreText(), t->Methods), std::string(kCoreFileName), true, true);
  const std::vector<TZaroTree_Method*> methods = NumberCoreMethods(C, first);
  if (methods.size() != t->Methods.size()) Impossible();
  for (TZaroTree_Method* m : methods) state->Routines.push_back(m->Method);
  state->FileName = FileNameBits(methods.front()->GetDocPos());
  // The base definitions' own declarations are found now, before the
  // script can declare the same names, and so are the library's routines
  // registered already; the others as their rows register (on the script's
  // first search for the name, or when a routine is emitted).
  for (std::size_t i = 0; i < t->Globals.size(); ++i) {
    const TCoreGlobal& g = t->Globals[i];
    state->Globals[i] = g.Row >= 0 ? RegisteredRoutine(C, t->Text(g.Name), g.Row) : ResolveGlobal(C, t->Text(g.Name), g.Member, -1);
    if (g.Row < 0 && state->Globals[i] == nullptr) Impossible();
  }
  C->CoreState = std::move(state);
}

void CaptureCoreRoutines(TZaroCompiler* C) { C->CoreState = std::make_unique<TCaptureState>(C); }

std::string WriteCoreTemplate(TZaroCompiler* C, const std::string& Symbol) {
  auto* capture = dynamic_cast<TCaptureState*>(C->CoreState.get());
  if (capture == nullptr || !capture->Queued) ZaroException("The compile made no core template");
  TTemplateWriter w(C, *capture);
  return w.Write(Symbol);
}

}  // namespace vantrel
