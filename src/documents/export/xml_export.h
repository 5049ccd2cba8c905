// Export of a data set as an XML data packet (DATAPACKET Version 2.0): one
// line without line ends holding the field metadata and one ROW element per
// record, each field whose value has text as an attribute.
//
//   <?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0">
//   <METADATA><FIELDS><FIELD attrname="NAME" fieldtype="string" WIDTH="20"/>...</FIELDS>
//   <PARAMS DEFAULT_ORDER="1" PRIMARY_KEY="1" LCID="1033"/></METADATA>
//   <ROWDATA><ROW NAME="Bob" .../>...</ROWDATA></DATAPACKET>
//
// The file is always well-formed: names become valid, unique XML names and
// values are escaped (see XmlAttributeText); a null field, like an empty
// text, writes no attribute.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class TDataSet;

// Writes the data set to FileName (replacing an existing file).  The data
// set's controls are disabled meanwhile, and it goes back to the record it
// was on.  On an error the file is closed as far as written, the data set
// goes back to its record when it still can and its controls are enabled,
// and the error goes to the caller unchanged.
void DataSetToXML(TDataSet& DataSet, const std::string& FileName);

// The longest value text, in bytes.
inline constexpr std::size_t kXmlMaxValue = 255;

// Appends VALUE as the text of an XML attribute: cut at its first zero
// byte, then to at most 255 bytes without splitting a UTF-8 character;
// & < > " escaped, TAB, LF and CR as character references, other bytes
// below 32 as "?", and each byte that does not form UTF-8 as the character
// reference of its value.
void AppendXmlAttributeText(std::string& Out, std::string_view Value);

// Field names as valid, unique XML names: each byte other than A-Z, a-z,
// 0-9, "_", "-" and "." becomes "_"; "_" goes in front of a name that then
// starts with a digit, "-" or "." or is empty; a name written before gets
// "_2", "_3", ... (the first that is still free).
std::vector<std::string> XmlNames(const std::vector<std::string>& FieldNames);

}  // namespace vantrel
