// THCBlobStream: the stream over a memo field of a TZivazadDataSet record.
// A write keeps the bytes before the position and appends the written ones
// (a gap past the end becomes zero bytes); Read copies nothing outside
// [0, size); a write at a negative position raises EWriteError.  Setting
// the size does nothing.
#pragma once

#include <cstdint>

#include "data/blob_stream.h"
#include "xbase/dbf_dataset.h"

namespace vantrel {

class THCBlobStream : public TBlobContentStream {
  VANTREL_RTL_CLASS(THCBlobStream, TBlobContentStream)
 public:
  THCBlobStream(TField* Field, TBlobStreamMode Mode);
  ~THCBlobStream() override;
  void ReadBlobData();

 protected:
  void DoSetSize(int64_t) override {}

 private:
  void WriteBack();
  TField* FField;
  TZivazadDataSet* FDataSet;
  uint64_t FDataSetBirth = 0;  // the data set's birth number: it may go first
  uint8_t* FBuffer = nullptr;
  int32_t FFieldNo = 0;
};

}  // namespace vantrel
