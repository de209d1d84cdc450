/*
 * Defines each platform module's definition() so that it returns a ModuleDefinition carrying only
 * its script name. The script name is the type name without its "Module" suffix, so
 * NetworkFetchModule registers as "NetworkFetch". No methods, properties or views are declared, so
 * script code sees only the name.
 */
#include "platform/packages/PlatformModules.h"

namespace platform::packages {

// Expands to an out-of-line definition() that sets the name and nothing else; every type named
// here must be declared by the matching header macro.
#define QUILLORA_PLATFORM_MODULE_NAMED(Type, scriptName) \
  ::platform::modules::ModuleDefinition Type::definition() { return ::platform::modules::ModuleDefinition().name(scriptName); }

// The string written here is the name scripts see, not the C++ type name.
QUILLORA_PLATFORM_MODULE_NAMED(NetworkFetchModule, "NetworkFetch")
QUILLORA_PLATFORM_MODULE_NAMED(AssetModule, "Asset")
QUILLORA_PLATFORM_MODULE_NAMED(VideoViewModule, "VideoView")
QUILLORA_PLATFORM_MODULE_NAMED(BlurViewModule, "BlurView")
QUILLORA_PLATFORM_MODULE_NAMED(CameraViewModule, "CameraView")
QUILLORA_PLATFORM_MODULE_NAMED(ClipboardModule, "Clipboard")
QUILLORA_PLATFORM_MODULE_NAMED(ConstantsModule, "Constants")
QUILLORA_PLATFORM_MODULE_NAMED(DeviceModule, "Device")
QUILLORA_PLATFORM_MODULE_NAMED(DocumentPickerModule, "DocumentPicker")
QUILLORA_PLATFORM_MODULE_NAMED(LegacyFileSystemModule, "LegacyFileSystem")
QUILLORA_PLATFORM_MODULE_NAMED(FileSystemModule, "FileSystem")
QUILLORA_PLATFORM_MODULE_NAMED(FontLoaderModule, "FontLoader")
QUILLORA_PLATFORM_MODULE_NAMED(FontRendererModule, "FontRenderer")
QUILLORA_PLATFORM_MODULE_NAMED(HapticsModule, "Haptics")
QUILLORA_PLATFORM_MODULE_NAMED(ImageModule, "Image")
QUILLORA_PLATFORM_MODULE_NAMED(KeepAwakeModule, "KeepAwake")
QUILLORA_PLATFORM_MODULE_NAMED(LinearGradientModule, "LinearGradient")
QUILLORA_PLATFORM_MODULE_NAMED(LinkingModule, "Linking")
QUILLORA_PLATFORM_MODULE_NAMED(MediaLibraryModule, "MediaLibrary")
QUILLORA_PLATFORM_MODULE_NAMED(NetworkStateModule, "NetworkState")
QUILLORA_PLATFORM_MODULE_NAMED(RouterModule, "Router")
QUILLORA_PLATFORM_MODULE_NAMED(ScreenOrientationModule, "ScreenOrientation")
QUILLORA_PLATFORM_MODULE_NAMED(SharingModule, "Sharing")
QUILLORA_PLATFORM_MODULE_NAMED(SpeechModule, "Speech")
QUILLORA_PLATFORM_MODULE_NAMED(SplashScreenModule, "SplashScreen")
QUILLORA_PLATFORM_MODULE_NAMED(StoreReviewModule, "StoreReview")
QUILLORA_PLATFORM_MODULE_NAMED(SymbolViewModule, "SymbolView")
QUILLORA_PLATFORM_MODULE_NAMED(SystemUIModule, "SystemUI")
QUILLORA_PLATFORM_MODULE_NAMED(WebBrowserModule, "WebBrowser")

}  // namespace platform::packages
