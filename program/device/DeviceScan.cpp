/*
 * Turns a driver name and scan options into libsigrok devices and reads back what each can do.
 * FindDriver initialises a driver, which ScanDriver needs before it can search; the instances
 * ScanDriver returns can then go to Describe or RatesOf. Option texts are converted to the
 * GVariant type of their key, and rates come back as SampleRates, where an empty list with a high
 * of 0 means that the device states none. Refused input and a driver that will not start leave as
 * capture::CaptureError, while a failed rate query just gives empty rates.
 */
#include "device/DeviceScan.h"

#include <libsigrok/libsigrok.h>

#include <algorithm>
#include <cstdlib>

#include "capture/CaptureError.h"
#include "capture/SampleRateText.h"
#include "device/SigrokContext.h"

namespace device {
namespace {

// libsigrok may return null for a text it does not have, and a std::string must not be built from
// null.
std::string Text(const char* text) {
    return text ? std::string(text) : std::string();
}

// The value of a scan option in the type libsigrok's key table gives it.
GVariant* OptionValue(const sr_key_info& key, const std::string& value, const std::string& driver) {
    // Builds the error without throwing it, so the message is put together only when a number is
    // refused.
    const auto refuse = [&] {
        return capture::CaptureError("--device " + driver + ": " + key.id + "=" + value +
                                     " is no " + Text(key.name) + "; give a number");
    };
    switch (key.datatype) {
        case SR_T_STRING:
            return g_variant_new_string(value.c_str());
        case SR_T_BOOL:
            return g_variant_new_boolean(value == "1" || value == "on" || value == "true");
        case SR_T_UINT64:
        case SR_T_INT32: {
            char* end = nullptr;
            const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
            // strtoull stops at the first character it cannot use, so "4" ends at the terminator
            // while "4x" ends at the x and is refused. An empty value also ends at the terminator,
            // hence its own test.
            if (value.empty() || *end != '\0') throw refuse();
            return key.datatype == SR_T_UINT64 ? g_variant_new_uint64(number)
                                               : g_variant_new_int32(static_cast<gint32>(number));
        }
        default:
            throw capture::CaptureError("--device " + driver + ": the option " + key.id +
                                        " cannot be given on the command line here");
    }
}

// Has the shape of GLib's destroy callback, so that g_slist_free_full can run it on each entry. An
// entry owns one reference to its value, dropped before the struct that points to it goes.
void FreeConfig(void* item) {
    auto* config = static_cast<sr_config*>(item);
    g_variant_unref(config->data);
    g_free(config);
}

// A "samplerates" array is preferred, a "samplerate-steps" triple comes second; with neither, the
// result stays empty.
SampleRates RatesFrom(GVariant* dictionary) {
    SampleRates rates;
    gsize count = 0;
    if (GVariant* list = g_variant_lookup_value(dictionary, "samplerates", G_VARIANT_TYPE("at"))) {
        const auto* values =
            static_cast<const guint64*>(g_variant_get_fixed_array(list, &count, sizeof(guint64)));
        // The array belongs to the variant, so its values are copied before the unref.
        rates.list.assign(values, values + count);
        g_variant_unref(list);
    } else if (GVariant* steps = g_variant_lookup_value(dictionary, "samplerate-steps",
                                                        G_VARIANT_TYPE("at"))) {
        const auto* values =
            static_cast<const guint64*>(g_variant_get_fixed_array(steps, &count, sizeof(guint64)));
        // The three numbers are low, high and step; another count leaves high at 0, which reads as
        // no rates stated.
        if (count == 3) {
            rates.low = values[0];
            rates.high = values[1];
            rates.step = values[2];
        }
        g_variant_unref(steps);
    }
    return rates;
}

std::string RateText(U64 hz) {
    return capture::SigrokRateText(hz);
}

}  // namespace

// A list decides alone. In a range, a rate must also lie a whole number of steps above low: from
// 100 in steps of 40, 180 is offered (80 % 40 = 0) and 150 is not (50 % 40 = 10). A step of 0
// admits any rate between the ends.
bool SampleRates::Offers(U64 hz) const {
    if (!list.empty()) return std::find(list.begin(), list.end(), hz) != list.end();
    if (high == 0) return true;  // the device states nothing: let it judge
    return hz >= low && hz <= high && (step == 0 || (hz - low) % step == 0);
}

U64 SampleRates::LowestFrom(U64 atLeast) const {
    if (!list.empty()) {
        // Takes the first match in the driver's order, so the list has to ascend for this to be
        // the lowest rate and for back() to be the highest.
        for (const U64 rate : list) {
            if (rate >= atLeast) return rate;
        }
        return list.back();
    }
    if (high == 0) return 0;
    // Settled before the subtraction below, which is unsigned and would wrap for an atLeast under
    // low.
    if (atLeast <= low) return low;
    if (atLeast > high) return high;
    // Rounds up to the next step, capped at high: with low 100, step 40 and atLeast 150, over is
    // 10 and the result is 150 + 30 = 180.
    const U64 over = step ? (atLeast - low) % step : 0;
    return over ? std::min(high, atLeast + (step - over)) : atLeast;
}

std::string SampleRates::Text() const {
    if (!list.empty()) {
        std::string text;
        for (const U64 rate : list) text += (text.empty() ? "" : ", ") + RateText(rate);
        return text;
    }
    if (high == 0) return "not stated";
    return RateText(low) + " to " + RateText(high) + (step > 1 ? " in steps of " + RateText(step)
                                                               : "");
}

bool IsLogicAnalyzer(const sr_dev_driver* driver) {
    // With no device given, libsigrok answers for the driver itself; the array is the caller's to
    // free.
    GArray* functions = sr_dev_options(driver, nullptr, nullptr);
    if (!functions) return false;
    bool logic = false;
    for (guint i = 0; i < functions->len; ++i) {
        logic = logic || g_array_index(functions, uint32_t, i) == SR_CONF_LOGIC_ANALYZER;
    }
    g_array_free(functions, TRUE);
    return logic;
}

std::vector<sr_dev_driver*> AllDrivers(sr_context* context) {
    std::vector<sr_dev_driver*> drivers;
    sr_dev_driver* demo = nullptr;
    // The list ends with a null pointer. demo is held back and appended after the loop, wherever
    // libsigrok lists it.
    for (sr_dev_driver** each = sr_driver_list(context); each && *each; ++each) {
        if (Text((*each)->name) == "demo") {
            demo = *each;
        } else {
            drivers.push_back(*each);
        }
    }
    if (demo) drivers.push_back(demo);
    return drivers;
}

// Only an exact name is initialised and returned. Names that merely contain the text are gathered
// on the way for the error, so "fx2" is refused but can bring up fx2lafw as a suggestion.
sr_dev_driver* FindDriver(sr_context* context, const std::string& name) {
    std::string known;
    for (sr_dev_driver* driver : AllDrivers(context)) {
        if (Text(driver->name) == name) {
            const int status = sr_driver_init(context, driver);
            if (status != SR_OK) {
                throw capture::CaptureError("the libsigrok driver '" + name +
                                            "' could not start (" + SigrokErrorText(status) + ")");
            }
            return driver;
        }
        if (Text(driver->name).find(name) != std::string::npos) {
            known += (known.empty() ? "" : ", ") + Text(driver->name);
        }
    }
    throw capture::CaptureError(
        "libsigrok has no driver '" + name + "'" +
        (known.empty() ? std::string() : "; drivers with that in their name: " + known) +
        " (sigrok-cli -L lists the drivers; 'railsnoop devices' finds what is plugged in)");
}

std::vector<sr_dev_inst*> ScanDriver(sr_dev_driver* driver, const DeviceSpec& spec) {
    GSList* options = nullptr;
    try {
        for (const auto& [keyName, value] : spec.scanOptions) {
            const sr_key_info* key = sr_key_info_name_get(SR_KEY_CONFIG, keyName.c_str());
            if (!key) {
                throw capture::CaptureError("--device " + spec.driver + ": libsigrok knows no "
                                            "option '" + keyName + "' (e.g. conn=1.5 for a USB "
                                            "address, conn=/dev/ttyUSB0 for a serial port)");
            }
            auto* config = g_new0(sr_config, 1);
            config->key = key->key;
            // A new GVariant starts with a floating reference; sinking it makes the list entry its
            // owner until FreeConfig drops it.
            config->data = g_variant_ref_sink(OptionValue(*key, value, spec.driver));
            options = g_slist_append(options, config);
        }
    } catch (...) {
        // Frees the options already listed when a later one is refused, then lets the error go on
        // to the caller.
        g_slist_free_full(options, FreeConfig);
        throw;
    }
    GSList* found = sr_driver_scan(driver, options);
    g_slist_free_full(options, FreeConfig);
    std::vector<sr_dev_inst*> devices;
    for (GSList* each = found; each; each = each->next) {
        devices.push_back(static_cast<sr_dev_inst*>(each->data));
    }
    // Frees the list cells alone: the instances stay with the driver, and the returned pointers
    // refer to them.
    g_slist_free(found);
    return devices;
}

SampleRates RatesOf(sr_dev_inst* device) {
    GVariant* dictionary = nullptr;
    if (sr_config_list(sr_dev_inst_driver_get(device), device, nullptr, SR_CONF_SAMPLERATE,
                       &dictionary) != SR_OK ||
        !dictionary) {
        return {};
    }
    SampleRates rates = RatesFrom(dictionary);
    // The dictionary is the caller's to release, which can happen now that RatesFrom has copied
    // the numbers.
    g_variant_unref(dictionary);
    return rates;
}

DeviceDescription Describe(sr_dev_inst* device) {
    DeviceDescription description;
    description.driver = Text(sr_dev_inst_driver_get(device)->name);
    description.vendor = Text(sr_dev_inst_vendor_get(device));
    description.model = Text(sr_dev_inst_model_get(device));
    description.connection = Text(sr_dev_inst_connid_get(device));
    // The channel list still belongs to the device, so it is walked but not freed.
    for (GSList* each = sr_dev_inst_channels_get(device); each; each = each->next) {
        const auto* channel = static_cast<const sr_channel*>(each->data);
        if (channel->type == SR_CHANNEL_LOGIC) description.logicChannels.push_back(channel->name);
    }
    description.rates = RatesOf(device);
    return description;
}

}  // namespace device
