#include "AccessibleName.h"

#include <atomic>
#include <commctrl.h>
#include <oleacc.h>

// The interface ids come from __uuidof: the import library of oleacc.dll names IID_IAccessible
// as a function, so the symbol would be the address of code.
namespace vardel::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 2;

// What is needed of oleacc.dll and oleaut32.dll. They are loaded when the first accessibility
// client asks, so that a start without a screen reader does not pay for them.
struct TAccessibilityLibrary {
    decltype(&CreateStdAccessibleObject) CreateStandardObject = nullptr;
    decltype(&LresultFromObject) ResultFromObject = nullptr;
    decltype(&SysAllocString) AllocateString = nullptr;
};

template <typename Function> void Find(HMODULE module, const char* name, Function& function) {
    if (module != nullptr) {
        function =
            reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
}

const TAccessibilityLibrary* AccessibilityLibrary() {
    static const TAccessibilityLibrary library = [] {
        TAccessibilityLibrary found;
        HMODULE oleacc = LoadLibraryExW(L"oleacc.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        HMODULE oleaut = LoadLibraryExW(L"oleaut32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        Find(oleacc, "CreateStdAccessibleObject", found.CreateStandardObject);
        Find(oleacc, "LresultFromObject", found.ResultFromObject);
        Find(oleaut, "SysAllocString", found.AllocateString);
        return found;
    }();
    const bool complete = library.CreateStandardObject != nullptr &&
                          library.ResultFromObject != nullptr && library.AllocateString != nullptr;
    return complete ? &library : nullptr;
}

// A COM interface pointer of the system object, released with the wrapper.
template <typename Interface> Interface* Queried(IUnknown* object) {
    Interface* found = nullptr;
    if (FAILED(object->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(&found)))) {
        return nullptr;
    }
    return found;
}

// The system's accessible object of a control with another name; everything else is the system
// object's. It is one COM object of its own: every interface it hands out is its own (IAccessible
// with IDispatch, and IOleWindow and IEnumVARIANT when the system object has them), so that
// QueryInterface is symmetric and IUnknown stable. Anything else, IServiceProvider included, is
// refused: through it a client would reach the system object without the name.
class TNamedAccessible final : public IAccessible, public IOleWindow, public IEnumVARIANT {
public:
    TNamedAccessible(IAccessible* standard, const wchar_t* name,
                     decltype(&SysAllocString) allocateString)
        : standard_(standard)
        , window_(Queried<IOleWindow>(standard))
        , children_(Queried<IEnumVARIANT>(standard))
        , name_(name)
        , allocateString_(allocateString) {}
    TNamedAccessible(const TNamedAccessible&) = delete;
    TNamedAccessible& operator=(const TNamedAccessible&) = delete;
    TNamedAccessible(TNamedAccessible&&) = delete;
    TNamedAccessible& operator=(TNamedAccessible&&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IDispatch)) ||
            IsEqualIID(iid, __uuidof(IAccessible))) {
            *object = static_cast<IAccessible*>(this);
        } else if (IsEqualIID(iid, __uuidof(IOleWindow)) && window_ != nullptr) {
            *object = static_cast<IOleWindow*>(this);
        } else if (IsEqualIID(iid, __uuidof(IEnumVARIANT)) && children_ != nullptr) {
            *object = static_cast<IEnumVARIANT*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        return window_->GetWindow(window);
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override {
        return window_->ContextSensitiveHelp(enter);
    }

    // IEnumVARIANT: the children, as the system object counts them.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
        return children_->Next(count, items, fetched);
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override { return children_->Skip(count); }
    HRESULT STDMETHODCALLTYPE Reset() override { return children_->Reset(); }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override { return children_->Clone(copy); }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) {
            return standard_->get_accName(child, name);
        }
        if (name == nullptr) {
            return E_POINTER;
        }
        *name = allocateString_(name_);
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception,
                                 argumentError);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    ~TNamedAccessible() {
        if (children_ != nullptr) {
            children_->Release();
        }
        if (window_ != nullptr) {
            window_->Release();
        }
        standard_->Release();
    }

    IAccessible* standard_;
    IOleWindow* window_;
    IEnumVARIANT* children_;
    const wchar_t* name_;
    decltype(&SysAllocString) allocateString_;
    std::atomic<ULONG> references_{1};
};

LRESULT CALLBACK NamedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR /*id*/, DWORD_PTR data) {
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        IAccessible* standard = nullptr;
        if (const TAccessibilityLibrary* library = AccessibilityLibrary();
            library != nullptr &&
            SUCCEEDED(library->CreateStandardObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                                    reinterpret_cast<void**>(&standard)))) {
            auto* named = new TNamedAccessible(standard, reinterpret_cast<const wchar_t*>(data),
                                               library->AllocateString);
            IAccessible* accessible = named;
            const LRESULT result =
                library->ResultFromObject(__uuidof(IAccessible), wParam, accessible);
            accessible->Release();
            return result;
        }
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, NamedControlProc, kSubclassId);
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

void Name(HWND control, const wchar_t* name) {
    SetWindowSubclass(control, NamedControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(name));
}

} // namespace

void SetAccessibleName(HWND control, const wchar_t* name) {
    Name(control, name);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(control, &info) != 0 && info.hwndItem != nullptr) {
        Name(info.hwndItem, name);
    }
}

} // namespace vardel::win32
