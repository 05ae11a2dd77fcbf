#pragma once

class TF_Consumption;

// The member panel's launchers of the desk.
// "添加会员": the member editor for a new member (right M_Consume 1); the saved member is opened.
void SpeedButton5Click(TF_Consumption& desk);
// "修改会员": the editor on the member shown (right M_Consume 2); without a member nothing
// happens. After a save the member is read again and opened.
void SpeedButton6Click(TF_Consumption& desk);

// Registers both with the desk.
void registerDeskLaunchers();
