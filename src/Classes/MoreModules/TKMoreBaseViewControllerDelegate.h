#pragma once
// What a side-menu content screen asks of the side menu; every operation is optional.
class TKMoreBaseViewController;

class TKMoreBaseViewControllerDelegate {
public:
    virtual ~TKMoreBaseViewControllerDelegate() = default;
    virtual void moreBaseViewControllerBackClicked(TKMoreBaseViewController&) {}
    virtual void moreBaseViewControllerAddImageView(TKMoreBaseViewController&) {}
    virtual void moreBaseViewControllerRemoveImageView(TKMoreBaseViewController&) {}
    virtual void moreBaseViewControllerEnterRootViewController(TKMoreBaseViewController&) {}
};
