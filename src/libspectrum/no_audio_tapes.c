/* libaudiofile's calls as libspectrum's WAV tape reader makes them, each
 * failing: Debian ships libaudiofile without an archive, and a picture tool
 * reads no sampled tapes. libspectrum then reports the file as unreadable. */
#include <stdint.h>

typedef void* AFfilehandle;
typedef void* AFfilesetup;
typedef int64_t AFframecount;

AFfilehandle afOpenFile(const char* name, const char* mode, AFfilesetup setup) {
    (void)name;
    (void)mode;
    (void)setup;
    return 0;
}
int afCloseFile(AFfilehandle file) {
    (void)file;
    return -1;
}
int afGetChannels(AFfilehandle file, int track) {
    (void)file;
    (void)track;
    return 0;
}
AFframecount afGetFrameCount(AFfilehandle file, int track) {
    (void)file;
    (void)track;
    return 0;
}
double afGetRate(AFfilehandle file, int track) {
    (void)file;
    (void)track;
    return 0;
}
int afReadFrames(AFfilehandle file, int track, void* buffer, int frames) {
    (void)file;
    (void)track;
    (void)buffer;
    (void)frames;
    return -1;
}
int afSetVirtualChannels(AFfilehandle file, int track, int channels) {
    (void)file;
    (void)track;
    (void)channels;
    return -1;
}
int afSetVirtualSampleFormat(AFfilehandle file, int track, int format, int width) {
    (void)file;
    (void)track;
    (void)format;
    (void)width;
    return -1;
}
