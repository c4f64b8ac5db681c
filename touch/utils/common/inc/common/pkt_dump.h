// Packet player interface. The player is not part of this system: every
// operation answers a fixed value, the two status calls say it is missing.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

int pkt_init(void);
int pkt_deinit(void);
int pkt_open(void);
int pkt_close(void);
void pkt_close_mutexes(void);
int pkt_read_config(void* pKyt_uImg);
int pkt_read_raw_data(void* handle);
void pkt_prepare_raw_frame(void);
void pkt_get_frame(void* data, int ret);
bool pkt_seek_to_start(void);
bool pkt_check_play_loop(void);
int pkt_test_wait(void);
void pkt_suspend(void);
void pkt_resume(void);
bool get_pkt_playing_status(void);
int set_pkt_playing_status(int val);

#ifdef __cplusplus
}
#endif
