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
inline std::string RowText(const TClassDeclaration& d, bool ConstantValues = true) {
  switch (d.DeclKind) {
    case TClassDeclaration::Class: return "class " + d.Name + "(" + d.Text + ")";
    case TClassDeclaration::Type: return "type " + d.Name + "=" + d.Text;
    case TClassDeclaration::StringType: return "string " + d.Name;
    case TClassDeclaration::Procedure: return "procedure " + d.Text;
    case TClassDeclaration::Function: return "function " + d.Text;
    case TClassDeclaration::Heading: return d.Text;
    case TClassDeclaration::Constant:
      return ConstantValues ? "const " + d.Name + ":" + d.Text + "=" + std::to_string(d.Value) : "const " + d.Name;
  }
  return "?";
}

// The rows of a whole list; every routine, and nothing else, has a native.
inline Rows Texts(const TClassDeclarations& decls, bool ConstantValues = true) {
  Rows r;
  for (const TClassDeclaration& d : decls) {
    r.push_back(RowText(d, ConstantValues));
    const bool routine = d.DeclKind == TClassDeclaration::Procedure || d.DeclKind == TClassDeclaration::Function ||
                         d.DeclKind == TClassDeclaration::Heading;
    EXPECT_EQ(routine, d.Address != nullptr) << RowText(d, ConstantValues);
  }
  return r;
}

}  // namespace vantrel::test
