// QEN host layer: persistent objects and component ownership, as the component framework provides them.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qen {

class TObject {
 public:
  virtual ~TObject() = default;
};

//! Change notification: called with the object that changed.
using TNotifyEvent = std::function<void(TObject* Sender)>;

//! Raised by TPersistent::Assign when the source cannot be copied into this object.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

//! An object that can copy its state from another one.
//! Assign(Source) lets Source copy itself into this object through Source->AssignTo(this);
//! a source that does not know this kind of object makes AssignTo raise EConvertError.
class TPersistent : public TObject {
 public:
  virtual void Assign(const TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest) const;
  //! Class name used in the conversion error's message.
  virtual std::string ClassName() const { return "TPersistent"; }
};

//! A component belongs to its owner, which frees it; a component created without owner belongs to its creator.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;  //!< 0-based; nullptr outside the range

  //! Design state: true while the component sits on a form being designed.
  bool Designing() const { return FDesigning; }
  void SetDesigning(bool Value) { FDesigning = Value; }

 protected:
  std::string ClassName() const override { return "TComponent"; }

 private:
  void InsertComponent(TComponent* C);
  void RemoveComponent(TComponent* C);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  bool FDesigning = false;
};

}  // namespace qen
