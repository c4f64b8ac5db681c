// Packet player stubs: the player is not part of this system.
#include "common/pkt_dump.h"

#include "common/touch_log.h"

extern "C" {

int pkt_init(void) {
    return 0;
}
int pkt_deinit(void) {
    return 0;
}
int pkt_open(void) {
    return 0;
}
int pkt_close(void) {
    return 0;
}
void pkt_close_mutexes(void) {}
int pkt_read_config(void* pKyt_uImg) {
    (void)pKyt_uImg;
    return 0;
}
int pkt_read_raw_data(void* handle) {
    (void)handle;
    return 0;
}
void pkt_prepare_raw_frame(void) {}
void pkt_get_frame(void* data, int ret) {
    (void)data;
    (void)ret;
}
bool pkt_seek_to_start(void) {
    return false;
}
bool pkt_check_play_loop(void) {
    return false;
}
int pkt_test_wait(void) {
    return 0;
}
void pkt_suspend(void) {}
void pkt_resume(void) {}

bool get_pkt_playing_status(void) {
    TOUCH_LOG(TOUCH_LOG_ERR, "PKT Player not supported");
    return false;
}

int set_pkt_playing_status(int val) {
    (void)val;
    TOUCH_LOG(TOUCH_LOG_ERR, "PKT Player not supported");
    return 0;
}

}  // extern "C"
