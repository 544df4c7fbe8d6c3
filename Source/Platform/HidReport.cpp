#include "Platform/HidReport.h"

#include <hidapi.h>

#include <cstring>
#include <vector>

bool SendHidOutputReport(hid_device* device, const uint8_t* data, size_t length)
{
    if (!device || (length && !data))
        return false;
    // hidapi takes the report id as the first byte of what it writes.
    std::vector<unsigned char> report(length + 1);
    report[0] = length ? 1 : 0;
    if (length)
        memcpy(report.data() + 1, data, length);
    return hid_write(device, report.data(), report.size()) >= 0;
}
