// TMemoryStream is one of the stream classes of streams.h.
#pragma once

#include "rtl/streams.h"
