// Output reports to HID devices through hidapi (hidraw).
#pragma once

#include <cstddef>
#include <cstdint>

struct hid_device_;
typedef struct hid_device_ hid_device;

// Sends an output report: report id 1 followed by the data, or report id 0 alone when length is
// 0. False without a device or when the write fails.
bool SendHidOutputReport(hid_device* device, const uint8_t* data, size_t length);
