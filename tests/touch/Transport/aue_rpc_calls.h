// Raw gesture-engine method calls through the skeleton, shared by the tests
// against the engine double and against the real engine.
#pragma once

#include <vector>

#include "rpc_fixture.h"
#include "zipcall/zipcall_hooks.h"

namespace rpctest {

class AueRpcBase : public RpcTest {
  protected:
    using Call = zipcall::Call;
    using Packer = zipcall::Packer;

    int OpenSys(uint32_t kytHdl, uint32_t* aue, int32_t major = 1) {
        Packer in(12);
        in.i32(0, major).i32(4, 0).u32(8, kytHdl);
        std::vector<uint8_t> out(4, 0);
        Call c(21);
        c.In(in.data(), 12).Out(out.data(), 4);
        int r = c.Invoke(rt_, remote_);
        if (r == 0) *aue = zipcall::rd32(out.data(), 0);
        return r;
    }
    int Init(uint32_t aue) {
        Packer in(12);
        in.u32(0, aue).i32(4, 16).i32(8, 32);
        Call c(23);
        c.In(in.data(), 12);
        return c.Invoke(rt_, remote_);
    }
    int HandleOnly(uint32_t method, uint32_t hdl) {
        Packer in(4);
        in.u32(0, hdl);
        Call c(method);
        c.In(in.data(), 4);
        return c.Invoke(rt_, remote_);
    }
    // Methods 31..42 carry their number first.
    int Ext(uint32_t method, uint32_t ucHdl) {
        Packer in(8);
        in.u32(0, method).u32(4, ucHdl);
        Call c(method);
        c.In(in.data(), 8);
        return c.Invoke(rt_, remote_);
    }
    int UcInit(uint32_t aue, uint32_t ucId, uint32_t* uc) {
        std::vector<uint8_t> cfg(16, 0);
        Packer in(12);
        in.u32(0, ucId).u32(4, aue).u32(8, 16);
        std::vector<uint8_t> out(4, 0);
        Call c(27);
        c.In(in.data(), 12).In(cfg.data(), 16).Out(out.data(), 4);
        int r = c.Invoke(rt_, remote_);
        if (r == 0) *uc = zipcall::rd32(out.data(), 0);
        return r;
    }
    int GetEvent(uint32_t aue, uint32_t ucId, std::vector<uint8_t>* ev, uint32_t* ucOut,
                 uint64_t* vapps, uint32_t* size) {
        Packer in(12);
        in.u32(0, aue).u32(4, ucId).u32(8, static_cast<uint32_t>(ev->size()));
        std::vector<uint8_t> out(24, 0);
        Call c(25);
        c.In(in.data(), 12).Out(out.data(), 24).Out(ev->data(), static_cast<uint32_t>(ev->size()));
        int r = c.Invoke(rt_, remote_);
        if (r == 0) {
            *ucOut = zipcall::rd32(out.data(), 0);
            *vapps = zipcall::rd64(out.data(), 8);
            *size = zipcall::rd32(out.data(), 16);
        }
        return r;
    }
    int SymbolRequest(uint32_t method, uint32_t uc, const std::vector<uint8_t>& data,
                      uint32_t* id) {
        const bool add = method == 34;
        Packer in(add ? 16 : 12);
        in.u32(0, method).u32(4, uc).u32(8, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> out(4, 0);
        std::vector<uint8_t> model(add ? 16 : 0, 0);
        if (add) in.u32(12, 16);
        Call c(method);
        c.In(in.data(), static_cast<uint32_t>(in.size()))
            .In(data.data(), static_cast<uint32_t>(data.size()))
            .Out(out.data(), 4);
        if (add) c.Out(model.data(), 16);
        int r = c.Invoke(rt_, remote_);
        if (r == 0) *id = zipcall::rd32(out.data(), 0);
        return r;
    }
    int GetModelInfo(uint32_t uc, uint32_t* size, uint32_t* cnt, uint64_t* addr) {
        Packer in(4);
        in.u32(0, uc);
        std::vector<uint8_t> out(16, 0);
        Call c(29);
        c.In(in.data(), 4).Out(out.data(), 16);
        int r = c.Invoke(rt_, remote_);
        if (r == 0) {
            *size = zipcall::rd32(out.data(), 0);
            *cnt = zipcall::rd32(out.data(), 4);
            *addr = zipcall::rd64(out.data(), 8);
        }
        return r;
    }
    int SetModel(uint32_t uc, uint32_t cnt) {
        Packer in(12);
        in.u32(0, uc).u32(4, 0).u32(8, cnt);
        Call c(30);
        c.In(in.data(), 12).In(nullptr, 0);  // the model itself travels in shared memory
        return c.Invoke(rt_, remote_);
    }
};

}  // namespace rpctest
