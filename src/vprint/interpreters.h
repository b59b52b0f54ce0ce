// The two printer languages, each laying out a whole stream into a document.
#pragma once
#include <cstddef>
#include <cstdint>

#include "vprint/page_model.h"

namespace rovat::vprint {

void run_escp(const uint8_t* bytes, size_t count, Document& document);
void run_pcl(const uint8_t* bytes, size_t count, Document& document);

}  // namespace rovat::vprint
