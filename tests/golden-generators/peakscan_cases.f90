! peakscan's console, summary and column file for one control file, written from the
! control-file, summary and column layouts and the random-vibration model of
! rv_model.f90.
!
!   peakscan_cases CONTROL-FILE > console
!
! The console starts with the banner and the control-file prompt, as when the name is
! typed at the prompt. Clock fields are written as '#' (the golden runner masks them).
program peakscan_cases
  use rv_model
  use free_format
  implicit none
  character(len=80) :: ctl, line, ptitle, f_params, f_sum, f_col
  character(len=4) :: stem
  character(len=*), parameter :: date = '##/##/##  ', time = '##:##:##.##'
  integer, parameter :: nc = 10, ns = 11, ncol = 12
  integer :: indx, ios
  real :: value, value_g, arias_case

  call get_command_argument(1, ctl)
  call set_pi()
  write (*, '(A)') ''
  write (*, '(A,F6.3,A)') '   ***************** KORVA, Version ', 2.2, ' ************************'
  write (*, '(A)') ''
  write (*, '(A)') ' Enter name of control file (cr = peakscan.ctl; ctl-brk to quit): '
  open (nc, file=ctl, status='old', action='read')
  read (nc, *)
  read (nc, '(A)') ptitle
  read (nc, *)
  read (nc, '(A)') f_params
  f_params = adjustl(f_params)
  read (nc, *)
  read (nc, '(A)') f_sum
  f_sum = adjustl(f_sum)
  read (nc, *)
  read (nc, '(A)') f_col
  f_col = adjustl(f_col)
  read (nc, *)
  read (nc, '(A)') line
  stem = adjustl(line(2:5))

  open (ns, file=f_sum, status='replace')
  write (ns, '(A)') ''
  write (ns, '(A,F6.3,A)') '   ***************** KORVA, Version ', 2.2, ' ************************'
  write (ns, '(A)') ''
  write (ns, '(A)') ptitle
  write (ns, '(2A)') ' summary file: ', trim(f_sum)
  write (ns, '(2A)') ' parameter file: ', trim(f_params)
  write (ns, '(2A)') ' control file: ', trim(ctl)
  open (ncol, file=f_col, status='replace')
  write (ncol, '(T2,A,T8,A,T13,A,T20,A,T31,A,T38,A,T52,A,T64,A)') 'indx', 'damp', &
    'T:'//trim(stem), 'M:'//trim(stem), 'R:'//trim(stem), 'psa(cgs):'//trim(stem), &
    'psa(g)'//trim(stem), 'Arias(cgs):'//trim(stem)
  write (ns, '(A)') ' *** Results computed using PEAKSCAN ***'
  write (ns, '(2A)') ' Date: ', date
  write (ns, '(2A)') ' Time: ', time
  call get_params(trim(f_params))
  call write_params(ns)
  fup = fup_rule()
  write (ns, '(A,1P,E10.3)') ' fup calculated in driver = ', fup
  read (nc, *)
  indx = 0
  do
    read (nc, *, iostat=ios) damp, perosc, amag, r
    ! a case that is no four numbers ends the run without the closing lines
    if (ios > 0) then
      close (ncol)
      close (ns)
      stop 1
    end if
    if (ios /= 0) exit
    indx = indx + 1
    igm_or_osc = 1
    idisvelacc = 2
    value = gm_rv()
    arias_case = arias
    write (ns, '(2A)') ' Time Start: ', time
    write (*, '(A)') ''
    if (perosc < 0.0) then
      idisvelacc = 1
      write (*, '(A,1X,F5.2,1X,F6.1,1X,F5.2)') &
        '+ Patience! Computing pgv for perosc, r, m = ', perosc, r, amag
      value = gm_rv()
      call stop_lines()
    else if (perosc == 0.0) then
      idisvelacc = 2
      write (*, '(A,1X,F5.2,1X,F6.1,1X,F5.2)') &
        '+ Patience! Computing pga for perosc, r, m = ', perosc, r, amag
      value = gm_rv()
      call stop_lines()
    else
      igm_or_osc = 2
      write (*, '(A,1X,F5.2,1X,F6.1,1X,F5.2)') &
        '+ Patience! Computing psa for perosc, r, m = ', perosc, r, amag
      value = (twopi/perosc)*gm_rv()
    end if
    if (perosc < 0.0) then
      value_g = value
    else
      value_g = value/981.0
    end if
    write (ncol, '(1X,I4,1X,F5.3,1X,F6.3,2X,F5.2,1P,T27,E10.3,T41,E10.3,T52,E10.3,T69,E10.3)') &
      indx, damp, perosc, amag, r, value, value_g, arias_case
  end do
  call stop_lines()
  close (ncol)
  close (ns)

contains

  subroutine stop_lines()
    write (ns, '(A,1P,4(1X,E10.3),A)') ' perosc, amag, r, kappa, Time Stop: ', perosc, amag, &
      r, kappa_f(amag), time
    write (ns, '(A,1X,1P,E10.3)') ' Elapsed time (sec): ', 0.0
  end subroutine stop_lines

end program peakscan_cases
