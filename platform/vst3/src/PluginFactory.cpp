#include "vst3platform/PluginFactory.h"

#include "vst3platform/MessageLoop.h"

#include "pluginterfaces/base/funknown.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <new>
#include <stdexcept>
#include <string>

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;

namespace {

// Copies an 8-bit text into a fixed field, cut to the field and always
// zero-terminated; the rest of the field is zero-filled.
template <size_t N>
void CopyText8 (char8 (&dest)[N], const char8* src)
{
    std::memset (dest, 0, N);
    if (src != nullptr)
        std::memcpy (dest, src, strnlen (src, N - 1));
}

// UTF-8 to UTF-16 into a fixed field (cut to the field, zero-terminated).
// Malformed bytes become U+FFFD so a bad record never reads past its text.
template <size_t N>
void Utf8ToUtf16 (char16 (&dest)[N], const char8* src)
{
    std::memset (dest, 0, sizeof (dest));
    if (src == nullptr)
        return;
    const auto* s = reinterpret_cast<const unsigned char*> (src);
    size_t out = 0;
    auto put = [&] (char32_t cp) {
        if (cp >= 0x10000)
        {
            if (out + 2 >= N)
                return false;
            cp -= 0x10000;
            dest[out++] = static_cast<char16> (0xD800 + (cp >> 10));
            dest[out++] = static_cast<char16> (0xDC00 + (cp & 0x3FF));
            return true;
        }
        if (out + 1 >= N)
            return false;
        dest[out++] = static_cast<char16> (cp);
        return true;
    };
    while (*s != 0)
    {
        char32_t cp = 0xFFFD;
        int extra = 0;
        if (*s < 0x80)
        {
            cp = *s;
        }
        else if ((*s & 0xE0) == 0xC0)
        {
            cp = *s & 0x1F;
            extra = 1;
        }
        else if ((*s & 0xF0) == 0xE0)
        {
            cp = *s & 0x0F;
            extra = 2;
        }
        else if ((*s & 0xF8) == 0xF0)
        {
            cp = *s & 0x07;
            extra = 3;
        }
        else
        {
            extra = -1;
        }
        ++s;
        if (extra < 0)
            cp = 0xFFFD;
        for (int i = 0; i < extra; ++i)
        {
            if ((*s & 0xC0) != 0x80)
            {
                cp = 0xFFFD;
                break;
            }
            cp = (cp << 6) | (*s & 0x3F);
            ++s;
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (!put (cp))
            break;
    }
}

// UTF-16 to UTF-8 into a fixed field, never splitting a character.
template <size_t N>
void Utf16ToUtf8 (char8 (&dest)[N], const char16* src)
{
    std::memset (dest, 0, N);
    if (src == nullptr)
        return;
    std::string out;
    for (const char16* p = src; *p != 0; ++p)
    {
        char32_t cp = static_cast<char16_t> (*p);
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t> (p[1]) - 0xDC00);
            ++p;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        std::string ch;
        if (cp < 0x80)
            ch += static_cast<char> (cp);
        else if (cp < 0x800)
        {
            ch += static_cast<char> (0xC0 | (cp >> 6));
            ch += static_cast<char> (0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            ch += static_cast<char> (0xE0 | (cp >> 12));
            ch += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
            ch += static_cast<char> (0x80 | (cp & 0x3F));
        }
        else
        {
            ch += static_cast<char> (0xF0 | (cp >> 18));
            ch += static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
            ch += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
            ch += static_cast<char> (0x80 | (cp & 0x3F));
        }
        if (out.size () + ch.size () >= N)
            break;
        out += ch;
    }
    std::memcpy (dest, out.data (), out.size ());
}

// One text field into another: 8-bit fields are copied, the others
// converted between UTF-8 and UTF-16. Every result is zero-terminated.
template <size_t N>
void ConvertText (char8 (&dest)[N], const char8* src)
{
    CopyText8 (dest, src);
}

template <size_t N>
void ConvertText (char16 (&dest)[N], const char8* src)
{
    Utf8ToUtf16 (dest, src);
}

template <size_t N>
void ConvertText (char8 (&dest)[N], const char16* src)
{
    Utf16ToUtf8 (dest, src);
}

// A class record in another text encoding (or the same one, cleaned).
// Source fields are read up to their width only.
template <class Out, class In>
Out ConvertRecord (const In& in)
{
    auto field = [] (const auto& text) {
        // A copy one element longer than the field, so it always ends in zero.
        using Char = std::remove_const_t<std::remove_reference_t<decltype (text[0])>>;
        std::array<Char, sizeof (text) / sizeof (Char) + 1> copy{};
        std::memcpy (copy.data (), text, sizeof (text));
        return copy;
    };
    Out out;
    std::memcpy (out.cid, in.cid, sizeof (TUID));
    out.cardinality = in.cardinality;
    ConvertText (out.category, field (in.category).data ());
    ConvertText (out.name, field (in.name).data ());
    out.classFlags = in.classFlags;
    ConvertText (out.subCategories, field (in.subCategories).data ());
    ConvertText (out.vendor, field (in.vendor).data ());
    ConvertText (out.version, field (in.version).data ());
    ConvertText (out.sdkVersion, field (in.sdkVersion).data ());
    return out;
}

// Hands a stored record to the host.
template <class Record>
tresult CopyRecord (const Record* source, Record* dest)
{
    if (source == nullptr || dest == nullptr)
        return kInvalidArgument;
    std::memcpy (dest, source, sizeof (Record));
    return kResultOk;
}

} // namespace

CPluginFactory::CPluginFactory (const PFactoryInfo& info)
    : mFactoryInfo (info)
{
}

CPluginFactory::~CPluginFactory ()
{
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
}

bool CPluginFactory::addRecord (const PClassInfo2& record, CreateFunction createFunc, void* context)
{
    if (createFunc == nullptr)
        return false;
    try
    {
        mClasses.push_back ({record, ConvertRecord<PClassInfoW> (record), createFunc, context});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }
    return true;
}

bool CPluginFactory::registerClass (const PClassInfo* info, CreateFunction createFunc, void* context)
{
    if (info == nullptr)
        return false;
    // The first-generation record: its other fields stay empty.
    PClassInfo2 full;
    std::memcpy (full.cid, info->cid, sizeof (TUID));
    full.cardinality = info->cardinality;
    std::memcpy (full.category, info->category, sizeof (info->category));
    std::memcpy (full.name, info->name, sizeof (info->name));
    return addRecord (ConvertRecord<PClassInfo2> (full), createFunc, context);
}

bool CPluginFactory::registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context)
{
    return info != nullptr && addRecord (ConvertRecord<PClassInfo2> (*info), createFunc, context);
}

bool CPluginFactory::registerClass (const PClassInfoW* info, CreateFunction createFunc, void* context)
{
    return info != nullptr && addRecord (ConvertRecord<PClassInfo2> (*info), createFunc, context);
}

bool CPluginFactory::isClassRegistered (const FUID& cid) const
{
    for (const auto& entry : mClasses)
        if (FUnknownPrivate::iidEqual (entry.info8.cid, cid.toTUID ()))
            return true;
    return false;
}

void CPluginFactory::removeAllClasses ()
{
    mClasses.clear ();
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt (int32 index) const
{
    if (index < 0 || static_cast<size_t> (index) >= mClasses.size ())
        return nullptr;
    return &mClasses[static_cast<size_t> (index)];
}

tresult PLUGIN_API CPluginFactory::queryInterface (const TUID _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual (_iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual (_iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual (_iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual (_iid, FUnknown::iid))
    {
        addRef ();
        *obj = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef ()
{
    return mRefCount.Add ();
}

uint32 PLUGIN_API CPluginFactory::release ()
{
    const uint32 left = mRefCount.Release ();
    if (left == 0)
    {
        delete this;
        // The host may unload the module or exit next: a teardown it did not
        // wait for finishes first, and the message thread it left running ends.
        Quilvane::Vst3Platform::SettleMessageLoop (Quilvane::Vst3Platform::kSettleWaitMs);
    }
    return left;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo (PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    std::memcpy (info, &mFactoryInfo, sizeof (PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses ()
{
    return static_cast<int32> (mClasses.size ());
}

tresult PLUGIN_API CPluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
    const ClassEntry* entry = entryAt (index);
    if (info == nullptr || entry == nullptr)
        return kInvalidArgument;
    *info = PClassInfo ();
    std::memcpy (info->cid, entry->info8.cid, sizeof (TUID));
    info->cardinality = entry->info8.cardinality;
    std::memcpy (info->category, entry->info8.category, sizeof (info->category));
    std::memcpy (info->name, entry->info8.name, sizeof (info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    const ClassEntry* entry = entryAt (index);
    return CopyRecord (entry != nullptr ? &entry->info8 : nullptr, info);
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    const ClassEntry* entry = entryAt (index);
    return CopyRecord (entry != nullptr ? &entry->info16 : nullptr, info);
}

tresult PLUGIN_API CPluginFactory::createInstance (FIDString cid, FIDString _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || _iid == nullptr)
        return kInvalidArgument;
    for (const auto& entry : mClasses)
    {
        if (!FUnknownPrivate::iidEqual (entry.info8.cid, cid))
            continue;
        FUnknown* instance = entry.createFunc (entry.context);
        if (instance == nullptr)
            return kOutOfMemory;
        // The creation function handed us one reference; the host's face
        // carries its own, so ours is given back either way.
        const tresult result = instance->queryInterface (_iid, obj);
        instance->release ();
        if (result != kResultOk)
            *obj = nullptr;
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext (FUnknown* /*context*/)
{
    return kNotImplemented;
}

} // namespace Steinberg
