// XBO_dBaseFld: typed access to the fields of the current record (every
// field type, the binary fields of version 0x30 tables included), memo
// fields, blank, delete and recall, and key buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rtl/extended.h"
#include "xbase/dbf_table.h"
#include "xbase/expr_nodes.h"

namespace vantrel {

// One item per field of an open table (read by the data-set adapter).
struct TxbDBFFields {
  std::string FFIELDNAME;
  int32_t FFIELDLEN = 0;
  int32_t FFIELDDEC = 0;
  char FFIELDTYPE = 0;
  int32_t FFIELDNO = 0;
  int32_t FFIELDOFFSET = 0;
  // "NAME;C;20;0".
  std::string FieldDescriptor() const;
};

class XBO_dBaseFld : public XBO_dBaseDBF {
 public:
  const XBR_DBFFIELD* FIELDPTR = nullptr;
  bool OEMCHARS = false;
  // The table's expression link: RECNO, DELETED, BOF, EOF, TYPE, LEN and
  // FIELDNO, and one variable per field (NAME and ALIAS.NAME).  Handlers
  // over it must be freed before the table.
  std::unique_ptr<TxbExpUserLink> DBFEXPLINK;
  std::vector<TxbDBFFields> FDBFFIELDLIST;

  using XBO_dBaseDBF::XBO_dBaseDBF;

  void XbOpen() override;
  void XbGetRec(int32_t RECNUM) override;

  // Field lookup.
  virtual const XBR_DBFFIELD& XbAnalyzeField(const std::string& ST);
  bool XbFieldLocate(const std::string& ST, int32_t& I) const;
  int32_t XbFieldNo(const std::string& Name) const;

  // By number (1..NUMFIELDS; any other number gives the "none" result).
  virtual std::string XbFieldGetN(int32_t N);
  virtual bool XbFieldPutN(int32_t N, const std::string& S);
  virtual std::string XbStringGetN(int32_t N);
  virtual bool XbStringPutN(int32_t FNUM, const std::string& ST);
  virtual Extended XbNumberGetN(int32_t N);
  virtual bool XbNumberPutN(int32_t N, Extended R);
  virtual int32_t XbDateGetN(int32_t N);
  virtual bool XbDatePutN(int32_t N, int32_t JUL);
  virtual bool XbLogicGetN(int32_t N);
  virtual bool XbLogicPutN(int32_t N, bool B);
  virtual int32_t XbFieldLength(int32_t N) const;
  virtual int32_t XbFieldDecimals(int32_t N) const;
  virtual std::string XbFieldName(int32_t N) const;
  virtual char XbFieldType(int32_t N) const;
  virtual int32_t XbFieldOffset(int32_t N) const;

  // By name.
  virtual std::string XbFieldGet(const std::string& ST);
  virtual bool XbFieldPut(const std::string& ST, const std::string& S);
  virtual std::string XbStringGet(const std::string& ST);
  virtual bool XbStringPut(const std::string& ST, const std::string& S);
  virtual Extended XbNumberGet(const std::string& ST);
  virtual bool XbNumberPut(const std::string& ST, Extended R);
  virtual int32_t XbDateGet(const std::string& ST);
  virtual bool XbDatePut(const std::string& ST, int32_t JUL);
  virtual bool XbLogicGet(const std::string& ST);
  virtual bool XbLogicPut(const std::string& ST, bool B);

  virtual void XbBlank();
  virtual void XbDeleteRec();
  virtual void XbUndelete();
  void XbClearFldChanged();

  // Memo fields (B, G, M; in version 0x30 tables B is a double, not a memo).
  XBobjMemo* XbMemoFieldCheck(int32_t N);
  int32_t XbMemoSizeN(int32_t N);
  bool XbMemoLoadN(int32_t FNUM, void* BUF, int32_t& CB);
  int32_t XbMemoSaveN(int32_t FNUM, const void* BUF, int32_t& CB);

  // Lends BUFFER (RECLEN + 1 bytes) as the record, blanks it and stores
  // the values into the ";"-separated fields: VALUES element i into name i
  // (nullopt, the script's Null, as the empty text); then the table's own
  // buffer is back, also after an error.
  void XbStuffABuffer(uint8_t* BUFFER, const std::string& KEYFIELDS,
                      const std::vector<std::optional<std::string>>& VALUES);
  // A single value goes to the first name.
  void XbStuffABuffer(uint8_t* BUFFER, const std::string& KEYFIELDS, const std::optional<std::string>& VALUE);

  bool IsVfpBinary(int32_t N) const;

 protected:
  bool InRange(int32_t N) const { return N >= 1 && N <= NUMFIELDS; }
  const XBR_DBFFIELD& Field(int32_t N) const { return FIELDS[static_cast<size_t>(N - 1)]; }
  uint8_t* FieldBytes(int32_t N) { return CURRECORD + Field(N).DBFIELDOFFSET(); }
  int32_t CheckField(const std::string& ST, const char* Types);
  void Mark(int32_t N, bool Modified);
  int32_t MemoBlock(int32_t N);
};

// The trimmed text from POS (from 1) to the next ";" or the end; POS moves
// past that ";".
std::string XBEXTRACTFIELDNAME(const std::string& FIELDS, int32_t& POS);

}  // namespace vantrel
