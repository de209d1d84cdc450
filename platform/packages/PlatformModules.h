#pragma once
// Stand-ins for the platform's native modules that the application installs beside its own.
// Each only names itself to the framework; the application uses nothing of them but their types.
#include <memory>

#include "platform/modules/Module.h"

namespace platform::packages {

#define QUILLORA_PLATFORM_MODULE(Type)                                          \
  class Type final : public ::platform::modules::Module {                       \
   public:                                                                      \
    using Module::Module;                                                       \
    ::platform::modules::ModuleDefinition definition() override;                \
  };

QUILLORA_PLATFORM_MODULE(NetworkFetchModule)        // requests and streamed responses
QUILLORA_PLATFORM_MODULE(AssetModule)               // asset download and caching
QUILLORA_PLATFORM_MODULE(VideoViewModule)           // video playback view
QUILLORA_PLATFORM_MODULE(BlurViewModule)
QUILLORA_PLATFORM_MODULE(CameraViewModule)          // camera view and barcode scanning
QUILLORA_PLATFORM_MODULE(ClipboardModule)
QUILLORA_PLATFORM_MODULE(ConstantsModule)           // application and device constants
QUILLORA_PLATFORM_MODULE(DeviceModule)              // device information
QUILLORA_PLATFORM_MODULE(DocumentPickerModule)
QUILLORA_PLATFORM_MODULE(LegacyFileSystemModule)    // file system, older interface
QUILLORA_PLATFORM_MODULE(FileSystemModule)          // file and directory objects
QUILLORA_PLATFORM_MODULE(FontLoaderModule)
QUILLORA_PLATFORM_MODULE(FontRendererModule)        // font rendering to images
QUILLORA_PLATFORM_MODULE(HapticsModule)
QUILLORA_PLATFORM_MODULE(ImageModule)               // image view, loading and caching
QUILLORA_PLATFORM_MODULE(KeepAwakeModule)
QUILLORA_PLATFORM_MODULE(LinearGradientModule)
QUILLORA_PLATFORM_MODULE(LinkingModule)             // incoming links
QUILLORA_PLATFORM_MODULE(MediaLibraryModule)        // photo and media library
QUILLORA_PLATFORM_MODULE(NetworkStateModule)
QUILLORA_PLATFORM_MODULE(RouterModule)              // route metadata and handed-off activities
QUILLORA_PLATFORM_MODULE(ScreenOrientationModule)
QUILLORA_PLATFORM_MODULE(SharingModule)             // share sheet
QUILLORA_PLATFORM_MODULE(SpeechModule)              // text to speech
QUILLORA_PLATFORM_MODULE(SplashScreenModule)
QUILLORA_PLATFORM_MODULE(StoreReviewModule)
QUILLORA_PLATFORM_MODULE(SymbolViewModule)          // system symbol view
QUILLORA_PLATFORM_MODULE(SystemUIModule)            // system interface colours
QUILLORA_PLATFORM_MODULE(WebBrowserModule)          // in-application web browser

#undef QUILLORA_PLATFORM_MODULE

}  // namespace platform::packages
