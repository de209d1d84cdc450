// libVLC 3 video output into an application's memory callbacks (libvlc_video_set_callbacks and
// libvlc_video_set_format_callbacks) at the video's VISIBLE size.
//
// libVLC's own memory output offers its format callback the decoder's full surface (320x258 for
// a 320x240 H.264 video, 1920x1088 for 1080p) and has the core scale the visible picture up
// into it. This output offers the visible size instead, so the core only converts the chroma
// and the application gets the picture as it is meant to be seen from the first one on.
//
// The core opens a display with the full surface and tells the visible area (the crop) only
// afterwards, before the first picture: the output then declares its pictures invalid and, when
// the core asks it to reset them, sets the application up again at the visible size.
//
// It answers to the same name ("vmem", which libvlc_video_set_callbacks selects) ahead of
// libVLC's own, but only in instances started with "--vmem-visible"; elsewhere it declines and
// libVLC's own output takes over, so other players in the process are not affected.
#ifndef MODULE_STRING
#define MODULE_STRING "vmem_visible"
#endif

#include <vlc_common.h>
#include <vlc_picture_pool.h>
#include <vlc_plugin.h>
#include <vlc_subpicture.h>
#include <vlc_vout_display.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <new>
#include <vector>

// One picture of the pool: what the application's lock callback returned for it. Allocated
// with malloc: the picture frees it when it is destroyed itself.
struct picture_sys_t {
  vout_display_sys_t* sys;
  void* id;
};

namespace {

// The application's callbacks, as libvlc_video_set_callbacks / _set_format_callbacks store them.
using FormatCallback = unsigned (*)(void** opaque, char* chroma, unsigned* width,
                                    unsigned* height, unsigned* pitches, unsigned* lines);
using CleanupCallback = void (*)(void* opaque);
using LockCallback = void* (*)(void* opaque, void** planes);
using UnlockCallback = void (*)(void* opaque, void* picture, void* const* planes);
using DisplayCallback = void (*)(void* opaque, void* picture);

}  // namespace

struct vout_display_sys_t {
  void* opaque = nullptr;
  CleanupCallback cleanup = nullptr;
  LockCallback lock = nullptr;
  UnlockCallback unlock = nullptr;
  DisplayCallback display = nullptr;
  FormatCallback setup = nullptr;
  bool setUp = false;  // the application accepted a format and is owed its cleanup
  unsigned pitches[PICTURE_PLANE_MAX] = {};
  unsigned lines[PICTURE_PLANE_MAX] = {};
  unsigned count = 0;  // pictures the application can hold
  picture_pool_t* pool = nullptr;
};

namespace {

template <typename Callback>
Callback inheritCallback(vout_display_t* vd, const char* name) {
  return reinterpret_cast<Callback>(var_InheritAddress(vd, name));
}

int lockPicture(picture_t* picture) {
  picture_sys_t* slot = picture->p_sys;
  void* planes[PICTURE_PLANE_MAX] = {};
  slot->id = slot->sys->lock(slot->sys->opaque, planes);
  for (int i = 0; i < picture->i_planes; ++i)
    picture->p[i].p_pixels = static_cast<uint8_t*>(planes[i]);
  return VLC_SUCCESS;
}

void unlockPicture(picture_t* picture) {
  picture_sys_t* slot = picture->p_sys;
  if (!slot->sys->unlock) return;
  void* planes[PICTURE_PLANE_MAX] = {};
  for (int i = 0; i < picture->i_planes; ++i) planes[i] = picture->p[i].p_pixels;
  slot->sys->unlock(slot->sys->opaque, slot->id, planes);
}

picture_pool_t* Pool(vout_display_t* vd, unsigned count) {
  vout_display_sys_t* sys = vd->sys;
  if (sys->pool) return sys->pool;
  count = std::min(count, sys->count);
  std::vector<picture_t*> pictures;
  for (unsigned i = 0; i < count; ++i) {
    auto* slot = static_cast<picture_sys_t*>(std::malloc(sizeof(picture_sys_t)));
    if (!slot) break;
    *slot = picture_sys_t{sys, nullptr};
    picture_resource_t resource = {};
    resource.p_sys = slot;
    for (unsigned plane = 0; plane < PICTURE_PLANE_MAX; ++plane) {
      resource.p[plane].p_pixels = nullptr;  // the application's, set at each lock
      resource.p[plane].i_lines = static_cast<int>(sys->lines[plane]);
      resource.p[plane].i_pitch = static_cast<int>(sys->pitches[plane]);
    }
    picture_t* picture = picture_NewFromResource(&vd->fmt, &resource);
    if (!picture) {
      std::free(slot);
      break;
    }
    pictures.push_back(picture);
  }
  picture_pool_configuration_t config = {};
  config.picture_count = static_cast<unsigned>(pictures.size());
  config.picture = pictures.data();
  config.lock = lockPicture;
  config.unlock = unlockPicture;
  if (!pictures.empty()) sys->pool = picture_pool_NewExtended(&config);
  if (!sys->pool)
    for (picture_t* picture : pictures) picture_Release(picture);
  return sys->pool;
}

void Display(vout_display_t* vd, picture_t* picture, subpicture_t* subpicture) {
  vout_display_sys_t* sys = vd->sys;
  if (sys->display) sys->display(sys->opaque, picture->p_sys->id);
  picture_Release(picture);
  if (subpicture) subpicture_Delete(subpicture);
}

// Sets the application up for pictures of the visible area of `source` and makes them the
// display's format.
int setUpPictures(vout_display_t* vd, const video_format_t& source) {
  vout_display_sys_t* sys = vd->sys;
  video_format_t fmt;
  video_format_ApplyRotation(&fmt, &source);
  if (fmt.i_visible_width == 0 || fmt.i_visible_height == 0) return VLC_EGENERIC;
  if (sys->setUp && sys->cleanup) sys->cleanup(sys->opaque);
  sys->setUp = false;

  char chroma[5] = {};
  std::memcpy(chroma, &fmt.i_chroma, 4);
  unsigned width = fmt.i_visible_width, height = fmt.i_visible_height;
  std::fill(std::begin(sys->pitches), std::end(sys->pitches), 0u);
  std::fill(std::begin(sys->lines), std::end(sys->lines), 0u);
  sys->count = sys->setup(&sys->opaque, chroma, &width, &height, sys->pitches, sys->lines);
  if (sys->count == 0) {
    // As for hardware surfaces, which the decoder then replaces with software ones.
    msg_Dbg(vd, "the video format callback refused %4.4s %ux%u", chroma, width, height);
    return VLC_EGENERIC;
  }
  sys->setUp = true;
  fmt.i_chroma = vlc_fourcc_GetCodecFromString(VIDEO_ES, chroma);
  if (fmt.i_chroma == 0 || width == 0 || height == 0) {
    msg_Err(vd, "the video format callback asked for %4.4s %ux%u", chroma, width, height);
    return VLC_EGENERIC;
  }
  // The whole picture is the visible one: the core converts the source's visible area into it.
  fmt.i_width = fmt.i_visible_width = width;
  fmt.i_height = fmt.i_visible_height = height;
  fmt.i_x_offset = fmt.i_y_offset = 0;
  switch (fmt.i_chroma) {
    case VLC_CODEC_RGB24:
    case VLC_CODEC_RGB32:  // 0x??RRGGBB in native byte order
      fmt.i_rmask = 0xff0000;
      fmt.i_gmask = 0x00ff00;
      fmt.i_bmask = 0x0000ff;
      break;
    default:
      fmt.i_rmask = fmt.i_gmask = fmt.i_bmask = 0;
      break;
  }
  video_format_FixRgb(&fmt);
  vd->fmt = fmt;
  return VLC_SUCCESS;
}

int Control(vout_display_t* vd, int query, va_list) {
  vout_display_sys_t* sys = vd->sys;
  switch (query) {
    case VOUT_DISPLAY_CHANGE_SOURCE_CROP: {
      // vd->source holds the new visible area. Pictures of another size are needed: the core
      // resets them (VOUT_DISPLAY_RESET_PICTURES) before it draws again.
      video_format_t visible;
      video_format_ApplyRotation(&visible, &vd->source);
      if (visible.i_visible_width != vd->fmt.i_width ||
          visible.i_visible_height != vd->fmt.i_height)
        vout_display_SendEventPicturesInvalid(vd);
      return VLC_SUCCESS;
    }
    case VOUT_DISPLAY_RESET_PICTURES:
      if (sys->pool) picture_pool_Release(sys->pool);
      sys->pool = nullptr;
      return setUpPictures(vd, vd->source);
    // Pictures in memory have no window: its size, zoom and the aspect it would show the
    // picture at do not change them.
    case VOUT_DISPLAY_CHANGE_DISPLAY_SIZE:
    case VOUT_DISPLAY_CHANGE_DISPLAY_FILLED:
    case VOUT_DISPLAY_CHANGE_ZOOM:
    case VOUT_DISPLAY_CHANGE_SOURCE_ASPECT:
    case VOUT_DISPLAY_CHANGE_VIEWPOINT:
      return VLC_SUCCESS;
    default:
      return VLC_EGENERIC;
  }
}

int Open(vlc_object_t* object) {
  auto* vd = reinterpret_cast<vout_display_t*>(object);
  if (!var_InheritBool(vd, "vmem-visible")) return VLC_EGENERIC;
  auto setup = inheritCallback<FormatCallback>(vd, "vmem-setup");
  auto lock = inheritCallback<LockCallback>(vd, "vmem-lock");
  // A fixed format (libvlc_video_set_format) is libVLC's own output's business.
  if (!setup || !lock) return VLC_EGENERIC;

  auto* sys = new (std::nothrow) vout_display_sys_t;
  if (!sys) return VLC_ENOMEM;
  sys->opaque = var_InheritAddress(vd, "vmem-data");
  sys->setup = setup;
  sys->cleanup = inheritCallback<CleanupCallback>(vd, "vmem-cleanup");
  sys->lock = lock;
  sys->unlock = inheritCallback<UnlockCallback>(vd, "vmem-unlock");
  sys->display = inheritCallback<DisplayCallback>(vd, "vmem-display");
  vd->sys = sys;
  if (setUpPictures(vd, vd->fmt) != VLC_SUCCESS) {
    if (sys->setUp && sys->cleanup) sys->cleanup(sys->opaque);
    delete sys;
    return VLC_EGENERIC;
  }
  vd->info.has_pictures_invalid = true;
  vd->pool = Pool;
  vd->prepare = nullptr;
  vd->display = Display;
  vd->control = Control;
  return VLC_SUCCESS;
}

void Close(vlc_object_t* object) {
  auto* vd = reinterpret_cast<vout_display_t*>(object);
  vout_display_sys_t* sys = vd->sys;
  if (sys->pool) picture_pool_Release(sys->pool);
  if (sys->setUp && sys->cleanup) sys->cleanup(sys->opaque);
  delete sys;
}

}  // namespace

vlc_module_begin()
  set_shortname("Visible video memory")
  set_description("Video memory output at the visible size")
  set_category(CAT_VIDEO)
  set_subcategory(SUBCAT_VIDEO_VOUT)
  // Above libVLC's own memory output (score 0), which it leaves the name to when not enabled.
  set_capability("vout display", 1)
  add_shortcut("vmem")
  add_bool("vmem-visible", false, "Video memory at the visible size",
           "Offer the video memory callbacks the visible picture size rather than the "
           "decoder's surface size.",
           true)
  set_callbacks(Open, Close)
vlc_module_end()
