// Version of the platform stand-in, so the library can tell which one it runs on.
extern "C" const char* touch_platform_standin_version() {
    return "touchplatform 1.0";
}
