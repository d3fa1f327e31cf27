#pragma once
// The entry point every fuzz target defines: one input, any bytes. It must return 0 and must
// not crash, leak, hang or trip a sanitizer, whatever the bytes are.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
