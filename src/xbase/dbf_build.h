// Table builders: an empty DBF table with its fields and, when it has memo
// fields, an empty memo file; XBCREATEDBF2 builds one from schema lines.
// An error on the way clears GOODTOGO, so a half-built table is never
// written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/dbf_table.h"
#include "xbase/disk_file.h"

namespace vantrel {

class XBO_DBFBuild {
 public:
  uint8_t DBTYPENOMO = DB3FILE;
  uint8_t DBTYPEMEMO = DB3WITHMEMO;
  std::unique_ptr<XBO_DiskFile> DFILE;
  XBR_DBFHEADER HEADREC;
  std::string FILENAME;
  bool HASMEMO = false;
  int32_t DBRECLEN = 1;
  std::string DBTITLE;
  bool GOODTOGO = true;
  std::vector<XBR_DBFFIELD> FIELDS;

  explicit XBO_DBFBuild(const std::string& FNAME);
  // Completes a builder that was never completed (when GOODTOGO), then
  // closes the table file unless the caller took it.
  virtual ~XBO_DBFBuild();

  virtual void InsertField(const std::string& S, char T, int32_t L, int32_t D);
  virtual void Complete();
  virtual void WriteDBF();
  virtual void WriteDBT();

 protected:
  void WriteMemoFile(const std::string& Ext, const std::vector<uint8_t>& Bytes);
  bool completed_ = false;
};

class XBO_DB4Build : public XBO_DBFBuild {
 public:
  explicit XBO_DB4Build(const std::string& FNAME);
  void WriteDBT() override;
};

class XBO_DBFoxBuild : public XBO_DBFBuild {
 public:
  explicit XBO_DBFoxBuild(const std::string& FNAME);
  void WriteDBT() override;
};

// Builds a table from lines "name,type,length,decimals": type "3" or "C"
// dBase III, "4" or "5" dBase IV, "F" FoxPro.  The open, exclusive table
// file comes back (free it before opening the table); nullptr for an empty
// name or schema or another type.  A malformed line raises EConvertError
// and writes nothing.  An existing table of that name is overwritten.
std::unique_ptr<XBO_DiskFile> XBCREATEDBF2(const std::string& FNAME, char FTYPE, const std::vector<std::string>& SCHEMA);

// Supplies field FLDNO (from 1): name, type, length and decimals; False or
// an empty name ends the list.  The four values carry over between calls.
using DBINSERTFIELDPROC = std::function<bool(int32_t FLDNO, std::string& S, char& T, int32_t& L, int32_t& D)>;
// Builds a table from the fields FPROC supplies; written only when the list
// ended with True (an empty name).  An error writes nothing and goes on to
// the caller.
std::unique_ptr<XBO_DiskFile> XBCREATEDBFEX(const std::string& FNAME, char FTYPE, const DBINSERTFIELDPROC& FPROC);
// XBCREATEDBFEX, closing the new table; False when nothing was made or an
// error was raised (which is not passed on).
bool XBCREATEDBF(const std::string& FNAME, char FTYPE, const DBINSERTFIELDPROC& FPROC);

}  // namespace vantrel
