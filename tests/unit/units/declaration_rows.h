// The declaration lists of the class units as rows of text, for comparison
// with the lists typed from the units' descriptions.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/class_binding.h"

namespace vantrel::test {

using Rows = std::vector<std::string>;

// One row: "class Name(Parent)", "type Name=Text", "string Name",
// "procedure Header", "function Header", and for a constant
// "const Name:Type=Value", or with ConstantValues false "const Name".
inline std::string RowText(const TUnitRow& d, bool ConstantValues = true) {
  auto constant = [&](const char* Typ) {
    return ConstantValues ? "const " + d.Name + ":" + Typ + "=" + std::to_string(d.IntValue) : "const " + d.Name;
  };
  switch (d.Kind) {
    case EUnitRowKind::Class: return "class " + d.Name + "(" + d.Text + ")";
    case EUnitRowKind::Type: return "type " + d.Name + "=" + d.Text;
    case EUnitRowKind::BaseTypeCopy: return "string " + d.Name;
    case EUnitRowKind::Procedure: return "procedure " + d.Text;
    case EUnitRowKind::Function: return "function " + d.Text;
    case EUnitRowKind::Heading: return d.Text;
    case EUnitRowKind::ConstLongInt: return constant("Longint");
    case EUnitRowKind::ConstLongWord: return constant("Cardinal");
    case EUnitRowKind::ConstVariantInt64: return constant("Variant");
    default: break;
  }
  return "?";
}

// The rows of a whole list; every routine, and nothing else, has a native.
inline Rows Texts(const TUnitRows& decls, bool ConstantValues = true) {
  Rows r;
  for (const TUnitRow& d : decls) {
    r.push_back(RowText(d, ConstantValues));
    EXPECT_EQ(d.IsRoutine(), d.Address != nullptr) << RowText(d, ConstantValues);
  }
  return r;
}

}  // namespace vantrel::test
