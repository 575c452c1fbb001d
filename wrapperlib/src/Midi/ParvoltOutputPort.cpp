#include "Midi/ParvoltOutputPort.h"

#include "CLog.h"
#include "Resources.h"

#include <cstring>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
const char* const kParvoltLibraryName = "libparvolt";

template <class Function>
void BindParvoltSymbol(DynamicLibrary& library, const char* name, Function& out)
{
    void* address = library.GetSymbol(name, false);
    if (address == nullptr)
        throw std::runtime_error(std::string("Could not locate the function ") + name + "\n");
    static_assert(sizeof(Function) == sizeof(void*));
    std::memcpy(&out, &address, sizeof(out));
}
} // namespace

ParvoltOutputPort::~ParvoltOutputPort()
{
    if (mIndex >= 0 && mConnection >= 0)
        mFactory->mClosePort(mConnection, mIndex);
}

bool ParvoltOutputPort::LockPort()
{
    return mFactory->mLockPort(mConnection, mIndex);
}

bool ParvoltOutputPort::UnlockPort()
{
    return mFactory->mUnlockPort(mConnection, mIndex);
}

bool ParvoltOutputPort::SendMessageNow(const MidiBytes& message)
{
    if (mIndex < 0)
        return false;
    return mFactory->mSendDataNowToPort(mConnection, mIndex, message.data(), static_cast<std::int32_t>(message.size()));
}

bool ParvoltOutputPort::SendBlockNow(const std::vector<MidiBytes>& messages)
{
    for (const MidiBytes& message : messages)
        if (!SendMessageNow(message))
            return false;
    return true;
}

bool ParvoltOutputPort::SendSoftDisconnect()
{
    return mFactory->mSendSoftDisconnect(mConnection, mIndex);
}

bool ParvoltOutputPort::CanSpeak()
{
    return mFactory->mCanSpeak(mConnection, mIndex);
}

std::int32_t ParvoltOutputPort::GetLockState()
{
    return mFactory->mGetLockState(mConnection, mIndex);
}

ParvoltOutputPortFactory::ParvoltOutputPortFactory(StateCallback callback) : mStateCallback(std::move(callback))
{
    const std::string path = Resources::GetInstance()->FindLibraryIfInstalled(kParvoltLibraryName);
    if (path.empty())
        throw std::runtime_error(std::string(kParvoltLibraryName) + " is in no shared folder");
    Bind(path);
}

ParvoltOutputPortFactory::ParvoltOutputPortFactory(StateCallback callback, const std::string& libraryPath)
    : mStateCallback(std::move(callback))
{
    Bind(libraryPath);
}

void ParvoltOutputPortFactory::Bind(const std::string& libraryPath)
{
    if (!mLibrary.Load(libraryPath.c_str(), false))
        throw std::runtime_error("Cannot locate the Parvolt shared lib");
    CLog::LogParts("midi", CLog::kDebug, "Parvolt file loaded succesfully !\n");
    // The library object unloads itself when construction fails below.
    BindParvoltSymbol(mLibrary, "ParvoltOutput_OpenPort", mOpenPort);
    BindParvoltSymbol(mLibrary, "ParvoltOutput_IsPortOpened", mIsPortOpened);
    BindParvoltSymbol(mLibrary, "ParvoltOutput_ClosePort", mClosePort);
    BindParvoltSymbol(mLibrary, "ParvoltOutput_SendDataNowToPort", mSendDataNowToPort);
    BindParvoltSymbol(mLibrary, "ParvoltOutput_SendSoftDisconnect", mSendSoftDisconnect);
    BindParvoltSymbol(mLibrary, "ParvoltOutput_CanSpeak", mCanSpeak);
    BindParvoltSymbol(mLibrary, "ParvoltOutput_GetLockState", mGetLockState);
    BindParvoltSymbol(mLibrary, "ParvoltOutput_LockPort", mLockPort);
    BindParvoltSymbol(mLibrary, "ParvoltOutput_UnlockPort", mUnlockPort);
}

std::unique_ptr<IMidiOutputPort> ParvoltOutputPortFactory::OpenPort(std::int32_t index)
{
    auto port = std::make_unique<ParvoltOutputPort>(index, *this);
    try
    {
        port->mConnection = mOpenPort(index, &ParvoltOutputPortFactory::Notify, port.get());
        if (port->mConnection < 0)
            throw std::runtime_error("Can't open output midi port " + std::to_string(index));
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, error.what());
        port->mIndex = -1; // no close for a port that never opened
        return nullptr;
    }
    return port;
}

std::unique_ptr<IMidiOutputPort> ParvoltOutputPortFactory::OpenPortByIdentifier(const std::string&)
{
    return nullptr;
}

std::string ParvoltOutputPortFactory::GetOpenFailureMessage(const std::string& portName)
{
    return "To enjoy full controller integration with feedback, please disable the MIDI Port called " + portName +
           " in the DAW's MIDI Out preferences, then click Retry.";
}

void ParvoltOutputPortFactory::Notify(void* context, bool state)
{
    if (context == nullptr)
        return;
    ParvoltOutputPortFactory& factory = *static_cast<ParvoltOutputPort*>(context)->mFactory;
    if (factory.mStateCallback)
        factory.mStateCallback(state ? 1 : 0);
}
} // namespace Quilvane::WrapperLib
