#include "EngineCallbacks.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "HostSDK/EffectTypes.h"
#include "ParamIndex.h"

namespace quindo {

namespace {

// The host time of the frame `offset` frames from the one being rendered.
// The host's times are 32-bit; like the host, this wraps rather than
// overflows (unsigned arithmetic, then back to signed).
A_long CheckoutTime(const PF_InData& in, int offset) {
    const uint32_t time = static_cast<uint32_t>(in.current_time) +
                          static_cast<uint32_t>(offset) * static_cast<uint32_t>(in.time_step);
    return static_cast<A_long>(time);
}

std::unique_ptr<PF_ParamDef> NewRecord() {
    return std::unique_ptr<PF_ParamDef>(new (std::nothrow) PF_ParamDef);
}

void Clear(PF_ParamDef* record) {
    std::memset(record, 0, sizeof *record);
}

// One parameter checked out of the host into a record.  The host wants every
// check-out answered by a check-in, refused or not; the destructor makes it
// unless CheckIn() already has.
class CheckedOutParam {
public:
    CheckedOutParam(PF_InData* in, PF_ParamIndex index, A_long time, PF_ParamDef* record)
        : in_(in), record_(record) {
        err_ = in->inter.checkout_param(in->effect_ref, index, time, in->time_step,
                                        in->time_scale, record);
    }
    ~CheckedOutParam() { CheckIn(); }
    CheckedOutParam(const CheckedOutParam&) = delete;
    CheckedOutParam& operator=(const CheckedOutParam&) = delete;

    PF_Err CheckoutError() const { return err_; }

    PF_Err CheckIn() {
        if (record_ == nullptr) return PF_Err_NONE;
        PF_ParamDef* record = record_;
        record_ = nullptr;
        return in_->inter.checkin_param(in_->effect_ref, record);
    }

private:
    PF_InData* in_;
    PF_ParamDef* record_; // null once checked in
    PF_Err err_;
};

}  // namespace

int GetFrameParams(void* context, int offset, float* dropX, float* dropY, float* density,
                   float* strength, float* viscosity, float* tension, float* resistance,
                   float* inertia) {
    // Outputs by parameter, in index order from the drop point on; the point
    // fills two.
    float* const sliders[] = {density, strength, viscosity, tension, resistance, inertia};
    for (float* out : {dropX, dropY}) *out = 0.0f;
    for (float* out : sliders) *out = 0.0f;

    const std::unique_ptr<PF_ParamDef> record = NewRecord();
    if (record == nullptr) return -1;

    PF_InData* in = static_cast<PF_InData*>(context);
    const A_long time = CheckoutTime(*in, offset);
    int result = 0;
    for (int index = DROP_COORDINATE_POINT; index <= INERTIA_SLIDER; ++index) {
        Clear(record.get());
        CheckedOutParam param(in, index, time, record.get());
        // A refusal ends the reading: the outputs from here on stay 0.0.
        if (param.CheckoutError() != PF_Err_NONE) {
            if (param.CheckIn() != PF_Err_NONE) result = -1;
            break;
        }
        if (index == DROP_COORDINATE_POINT) {
            // The raw 16.16 values; the engine divides by 65536 itself.
            *dropX = static_cast<float>(record->u.td.x_value);
            *dropY = static_cast<float>(record->u.td.y_value);
        } else {
            *sliders[index - DROP_DENSITY_SLIDER] = static_cast<float>(record->u.fs_d.value);
        }
        if (param.CheckIn() != PF_Err_NONE) result = -1;
    }
    return result;
}

int GetLayerFrame(void* context, int offset, int* width, int* height, int* rowBytes,
                  void** pixels, void** handle) {
    std::unique_ptr<PF_ParamDef> record = NewRecord();
    *handle = record.get();
    if (record == nullptr) return -1;

    // From here the record belongs to the caller, through the handle, until
    // ReleaseLayerFrame checks it in and frees it, whatever the check-out did.
    PF_ParamDef* def = record.release();
    Clear(def);
    PF_InData* in = static_cast<PF_InData*>(context);
    const PF_Err err = in->inter.checkout_param(in->effect_ref, SOURCE_LAYER,
                                                CheckoutTime(*in, offset), in->time_step,
                                                in->time_scale, def);
    if (err != PF_Err_NONE) return -1;

    const PF_LayerDef& layer = def->u.ld;
    if (layer.data != nullptr) {
        *width = layer.width;
        *height = layer.height;
        *rowBytes = layer.rowbytes;
        *pixels = layer.data;
    } else {
        *width = 0;
        *height = 0;
        *pixels = nullptr;
    }
    return 0;
}

int ReleaseLayerFrame(void* context, void* handle) {
    if (handle == nullptr) return -1;
    const std::unique_ptr<PF_ParamDef> record(static_cast<PF_ParamDef*>(handle));
    PF_InData* in = static_cast<PF_InData*>(context);
    return in->inter.checkin_param(in->effect_ref, record.get()) == PF_Err_NONE ? 0 : -1;
}

}  // namespace quindo
