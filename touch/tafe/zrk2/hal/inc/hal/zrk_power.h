// Power modes of the driver core: full suspend (standby), resume, and the
// switches between host-driven active scanning and the microcontroller's
// idle scanning. All four run under mutex_command and return 0 or the
// (combined) error of the calls they made.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int zrk_suspend(void);
int zrk_resume(void);
int zrk_enter_active_mode(void);
int zrk_enter_idle_mode(void);
// A completed bring-up leaves the controller configured: a later resume
// needs no second one.
void zrk_power_mark_configured(void);

#ifdef __cplusplus
}
#endif
